/*
 * Answers MPRIS calls arriving over D-Bus by passing them to one shared backend. Property getters
 * read the backend's state at each call and keep no copy. Player commands pass a busy check before
 * they reach the backend, and a refused one gets an error reply. Property calls by name go through
 * a separate adaptor, which finds its sibling under the common parent by interface name and then
 * uses Qt's meta-object to read or write.
 */
#include "mprisadaptors.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QMetaProperty>
#include <cmath>

// The backend is held as a plain pointer and not deleted here, so it must outlive the adaptor.
MprisRootAdaptor::MprisRootAdaptor(QObject *parent, MprisBackend *backend)
    : QDBusAbstractAdaptor(parent), backend_(backend)
{
}

QString MprisRootAdaptor::Identity() const
{
    return QStringLiteral(u"Lumetra {П.\\CD}");
}

// The installed desktop entry, org.lumetra.Player.desktop.
QString MprisRootAdaptor::DesktopEntry() const
{
    return QStringLiteral("org.lumetra.Player");
}

QStringList MprisRootAdaptor::SupportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg")};
}

void MprisRootAdaptor::Raise()
{
    backend_->raise();
}

void MprisRootAdaptor::Quit()
{
    backend_->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject *parent, MprisBackend *backend)
    : QDBusAbstractAdaptor(parent), backend_(backend)
{
}

QString MprisPlayerAdaptor::PlaybackStatus() const { return mprisStatusName(backend_->state().status); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return backend_->metadata(); }
qlonglong MprisPlayerAdaptor::Position() const { return backend_->positionUs(); }
bool MprisPlayerAdaptor::CanGoNext() const { return backend_->state().canGoNext; }
bool MprisPlayerAdaptor::CanGoPrevious() const { return backend_->state().canGoPrevious; }
bool MprisPlayerAdaptor::CanPlay() const { return backend_->state().canPlay; }
bool MprisPlayerAdaptor::CanPause() const { return backend_->state().canPause; }
bool MprisPlayerAdaptor::CanSeek() const { return backend_->state().canSeek; }

double MprisPlayerAdaptor::Volume() const { return backend_->state().volume; }

void MprisPlayerAdaptor::setVolume(double volume)
{
    // MprisPropertiesAdaptor::Set refuses NaN with an error; this check keeps the backend's no-NaN
    // rule for a direct call of the setter too. Values such as 1.5 pass through, as the backend
    // does the clamping.
    if (!std::isnan(volume))
        backend_->setVolume(volume);
}

namespace {

void refuse(const QDBusMessage &message, QDBusError::ErrorType type, const QString &text)
{
    // Marking the reply as delayed stops Qt from sending its own reply when the slot returns.
    // Without it the caller would be sent a normal reply besides the error.
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(type, text));
}

} // namespace

namespace {

// True means the error has already been sent, so the caller must return without doing anything
// more.
bool refusedWhileBusy(MprisBackend *backend, const QDBusMessage &message)
{
    // One string serves as both flag and message: empty lets the command through, other text goes
    // to the client as it is.
    const QString refusal = backend->busyRefusal();
    if (refusal.isEmpty())
        return false;
    message.setDelayedReply(true);
    // The error has a name of the program's own, outside QDBusError's list, so it is sent by name
    // and not through refuse().
    QDBusConnection::sessionBus().send(message.createErrorReply(QLatin1String(BoxOpenError), refusal));
    return true;
}

} // namespace

void MprisPlayerAdaptor::request(MprisRequest request, const QDBusMessage &message)
{
    if (!refusedWhileBusy(backend_, message))
        backend_->command(request);
}

void MprisPlayerAdaptor::Next(const QDBusMessage &message) { request({MprisCommand::Next}, message); }
void MprisPlayerAdaptor::Previous(const QDBusMessage &message) { request({MprisCommand::Previous}, message); }
void MprisPlayerAdaptor::Pause(const QDBusMessage &message) { request({MprisCommand::Pause}, message); }
void MprisPlayerAdaptor::PlayPause(const QDBusMessage &message) { request({MprisCommand::PlayPause}, message); }
void MprisPlayerAdaptor::Stop(const QDBusMessage &message) { request({MprisCommand::Stop}, message); }
void MprisPlayerAdaptor::Play(const QDBusMessage &message) { request({MprisCommand::Play}, message); }

void MprisPlayerAdaptor::Seek(qlonglong Offset, const QDBusMessage &message)
{
    // The offset goes on unchecked, so a negative one, a move backwards, reaches the backend as it
    // came.
    request({MprisCommand::Seek, -1, Offset}, message);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position, const QDBusMessage &message)
{
    // Returning without an error gives the client an ordinary empty reply. This comes before the
    // busy check, so a stale track id is ignored silently even while a message box is open.
    // Position 0 is accepted.
    if (Position < 0 || TrackId.path() != backend_->trackId())
        return;
    request({MprisCommand::SetPosition, -1, Position}, message);
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri, const QDBusMessage &message)
{
    // Asked first, so that a busy window is never handed the URI and at most one error is sent.
    if (refusedWhileBusy(backend_, message))
        return;
    const QString refusal = backend_->openUri(Uri);
    if (!refusal.isEmpty())
        refuse(message, QDBusError::InvalidArgs, refusal);
}

MprisPropertiesAdaptor::MprisPropertiesAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent)
{
}

QDBusAbstractAdaptor *MprisPropertiesAdaptor::adaptorFor(const QString &interface, const QDBusMessage &message) const
{
    // The adaptors are siblings under one parent, so this adaptor must be created with the same
    // parent as those it serves, and that parent must not be null.
    for (QDBusAbstractAdaptor *adaptor : parent()->findChildren<QDBusAbstractAdaptor *>(Qt::FindDirectChildrenOnly)) {
        const QMetaObject *meta = adaptor->metaObject();
        const int info = meta->indexOfClassInfo("D-Bus Interface");
        // The name compared is the one in Q_CLASSINFO, not the class name. This adaptor skips
        // itself, so its own interface is answered as unknown.
        if (adaptor != this && info >= 0 && interface == QLatin1String(meta->classInfo(info).value()))
            return adaptor;
    }
    refuse(message, QDBusError::UnknownInterface, QStringLiteral("No such interface: %1").arg(interface));
    return nullptr;
}

QDBusVariant MprisPropertiesAdaptor::Get(const QString &interfaceName, const QString &propertyName,
                                         const QDBusMessage &message)
{
    QDBusAbstractAdaptor *adaptor = adaptorFor(interfaceName, message);
    // The error is already on its way and the reply marked as delayed, so the empty value returned
    // here is not sent.
    if (!adaptor)
        return {};
    const int index = adaptor->metaObject()->indexOfProperty(propertyName.toUtf8().constData());
    // One test covers two cases: an unknown name gives -1, and QObject's own objectName gives 0,
    // below its property count of 1. Neither belongs to the interface.
    if (index < QObject::staticMetaObject.propertyCount()) {
        refuse(message, QDBusError::UnknownProperty, QStringLiteral("No such property: %1").arg(propertyName));
        return {};
    }
    return QDBusVariant(adaptor->metaObject()->property(index).read(adaptor));
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString &interfaceName, const QDBusMessage &message)
{
    QVariantMap all;
    QDBusAbstractAdaptor *adaptor = adaptorFor(interfaceName, message);
    if (!adaptor)
        return all;
    const QMetaObject *meta = adaptor->metaObject();
    // Starting past QObject's properties keeps objectName out of the map.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        all.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(adaptor));
    return all;
}

void MprisPropertiesAdaptor::Set(const QString &interfaceName, const QString &propertyName,
                                 const QDBusVariant &value, const QDBusMessage &message)
{
    QDBusAbstractAdaptor *adaptor = adaptorFor(interfaceName, message);
    if (!adaptor)
        return;
    const int index = adaptor->metaObject()->indexOfProperty(propertyName.toUtf8().constData());
    if (index < QObject::staticMetaObject.propertyCount()) {
        refuse(message, QDBusError::UnknownProperty, QStringLiteral("No such property: %1").arg(propertyName));
        return;
    }
    const QMetaProperty property = adaptor->metaObject()->property(index);
    // Checked before the value's type, so a wrong type for a read-only property is reported as
    // read-only.
    if (!property.isWritable()) {
        refuse(message, QDBusError::PropertyReadOnly, QStringLiteral("Property %1 is read-only").arg(propertyName));
        return;
    }
    const QVariant written = value.variant();
    // The type is tested first, so no other type is converted to double just to look for NaN.
    const bool isNaN = written.metaType() == QMetaType::fromType<double>() && std::isnan(written.toDouble());
    // The types must match exactly: Volume written as the integer 1 is refused, while 1.0 is
    // taken.
    if (written.metaType() != property.metaType() || isNaN) {
        refuse(message, QDBusError::InvalidArgs,
               QStringLiteral("%1 takes a value of type %2, and no NaN").arg(propertyName,
                                                                             QLatin1String(property.typeName())));
        return;
    }
    // Writing Rate gets this far and succeeds, but its setter does nothing and the rate stays 1.0.
    property.write(adaptor, written);
}
