#include "mprisadaptors.h"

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
