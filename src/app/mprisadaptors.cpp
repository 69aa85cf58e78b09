/*
 * Answers the desktop's D-Bus calls for the media player by passing them to an MprisBackend, and
 * serves the generic property calls. The root and player adaptors forward commands and state reads
 * to the backend, while the root's descriptive values are constants. MprisPropertiesAdaptor finds
 * its sibling adaptors under their shared parent by interface name, then reads or writes their Qt
 * properties through the meta-object. A call that cannot be met gets a D-Bus error from refuse()
 * in place of the normal reply.
 */
#include "mprisadaptors.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QMetaProperty>
#include <cmath>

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

void MprisPlayerAdaptor::Next() { backend_->command(MprisCommand::Next); }
void MprisPlayerAdaptor::Previous() { backend_->command(MprisCommand::Previous); }
void MprisPlayerAdaptor::Pause() { backend_->command(MprisCommand::Pause); }
void MprisPlayerAdaptor::PlayPause() { backend_->command(MprisCommand::PlayPause); }
void MprisPlayerAdaptor::Stop() { backend_->command(MprisCommand::Stop); }
void MprisPlayerAdaptor::Play() { backend_->command(MprisCommand::Play); }

double MprisPlayerAdaptor::Volume() const { return backend_->state().volume; }

// NaN compares false with every number, so an ordinary range check could let it through; it is
// dropped here and the volume stays as it was.
void MprisPlayerAdaptor::setVolume(double volume)
{
    if (!std::isnan(volume))
        backend_->setVolume(volume);
}

namespace {

// The delayed-reply mark keeps QtDBus from sending the slot's own result, so this error is the one
// answer the caller gets. Whatever the slot returns afterwards is ignored.
void refuse(const QDBusMessage &message, QDBusError::ErrorType type, const QString &text)
{
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(type, text));
}

} // namespace

void MprisPlayerAdaptor::OpenUri(const QString &Uri, const QDBusMessage &message)
{
    // The backend gives back the text of its refusal, empty when it took the URI; in that case
    // QtDBus sends the usual empty reply.
    const QString refusal = backend_->openUri(Uri);
    if (!refusal.isEmpty())
        refuse(message, QDBusError::InvalidArgs, refusal);
}

MprisPropertiesAdaptor::MprisPropertiesAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent)
{
}

// A null result means the error reply has already gone out, so the calling slot must return at
// once and not answer again.
QDBusAbstractAdaptor *MprisPropertiesAdaptor::adaptorFor(const QString &interface, const QDBusMessage &message) const
{
    // Qt's adaptors are direct children of the object they serve, so the siblings are found
    // without a list to keep up to date.
    for (QDBusAbstractAdaptor *adaptor : parent()->findChildren<QDBusAbstractAdaptor *>(Qt::FindDirectChildrenOnly)) {
        const QMetaObject *meta = adaptor->metaObject();
        const int info = meta->indexOfClassInfo("D-Bus Interface");
        // The index is -1 for an adaptor that declares no interface name. This adaptor passes over
        // itself, so a query for its own interface ends in UnknownInterface.
        if (adaptor != this && info >= 0 && interface == QLatin1String(meta->classInfo(info).value()))
            return adaptor;
    }
    refuse(message, QDBusError::UnknownInterface, QStringLiteral("No such interface: %1").arg(interface));
    return nullptr;
}

QDBusVariant MprisPropertiesAdaptor::Get(const QString &interface_name, const QString &property_name,
                                         const QDBusMessage &message)
{
    QDBusAbstractAdaptor *adaptor = adaptorFor(interface_name, message);
    if (!adaptor)
        return {};
    const int index = adaptor->metaObject()->indexOfProperty(property_name.toUtf8().constData());
    // An unknown name gives -1, and inherited properties are numbered first: QObject's objectName
    // is 0. Both lie below QObject's count of 1 and are refused, so only what the adaptor itself
    // adds can be reached.
    if (index < QObject::staticMetaObject.propertyCount()) {
        refuse(message, QDBusError::UnknownProperty, QStringLiteral("No such property: %1").arg(property_name));
        return {};
    }
    return QDBusVariant(adaptor->metaObject()->property(index).read(adaptor));
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString &interface_name, const QDBusMessage &message)
{
    QVariantMap all;
    QDBusAbstractAdaptor *adaptor = adaptorFor(interface_name, message);
    if (!adaptor)
        return all;
    const QMetaObject *meta = adaptor->metaObject();
    // Starting after QObject's own properties keeps objectName out of the reply.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        all.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(adaptor));
    return all;
}

void MprisPropertiesAdaptor::Set(const QString &interface_name, const QString &property_name,
                                 const QDBusVariant &value, const QDBusMessage &message)
{
    QDBusAbstractAdaptor *adaptor = adaptorFor(interface_name, message);
    if (!adaptor)
        return;
    const int index = adaptor->metaObject()->indexOfProperty(property_name.toUtf8().constData());
    if (index < QObject::staticMetaObject.propertyCount()) {
        refuse(message, QDBusError::UnknownProperty, QStringLiteral("No such property: %1").arg(property_name));
        return;
    }
    const QMetaProperty property = adaptor->metaObject()->property(index);
    if (!property.isWritable()) {
        refuse(message, QDBusError::PropertyReadOnly, QStringLiteral("Property %1 is read-only").arg(property_name));
        return;
    }
    const QVariant written = value.variant();
    const bool isNaN = written.metaType() == QMetaType::fromType<double>() && std::isnan(written.toDouble());
    // Types must match exactly, with no conversion: an integer sent for the double Volume is
    // refused. NaN is caught here too, so the caller gets an error where setVolume would drop the
    // value silently.
    if (written.metaType() != property.metaType() || isNaN) {
        refuse(message, QDBusError::InvalidArgs,
               QStringLiteral("%1 takes a value of type %2, and no NaN").arg(property_name,
                                                                             QLatin1String(property.typeName())));
        return;
    }
    property.write(adaptor, written);
}
