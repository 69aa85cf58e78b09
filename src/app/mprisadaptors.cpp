#include "mprisadaptors.h"

#include "mpris.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), service_(service) {}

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
    service_->raise();
}

void MprisRootAdaptor::Quit()
{
    service_->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::PlaybackStatus() const { return service_->state().status; }
QVariantMap MprisPlayerAdaptor::Metadata() const { return service_->metadata(); }
qlonglong MprisPlayerAdaptor::Position() const { return service_->positionUs(); }
bool MprisPlayerAdaptor::CanGoNext() const { return service_->state().canGoNext; }
bool MprisPlayerAdaptor::CanGoPrevious() const { return service_->state().canGoPrevious; }
bool MprisPlayerAdaptor::CanPlay() const { return service_->state().canPlay; }
bool MprisPlayerAdaptor::CanPause() const { return service_->state().canPause; }

void MprisPlayerAdaptor::Next() { service_->command(MprisCommand::Next); }
void MprisPlayerAdaptor::Previous() { service_->command(MprisCommand::Previous); }
void MprisPlayerAdaptor::Pause() { service_->command(MprisCommand::Pause); }
void MprisPlayerAdaptor::PlayPause() { service_->command(MprisCommand::PlayPause); }
void MprisPlayerAdaptor::Stop() { service_->command(MprisCommand::Stop); }
void MprisPlayerAdaptor::Play() { service_->command(MprisCommand::Play); }
