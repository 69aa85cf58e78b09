/*
 * Turns the plain player state into the text and the map that MPRIS clients read. The map's track
 * id comes from mprisTrackId, so an id built elsewhere from the same serial matches it.
 */
#include "mprisstate.h"

#include <QDBusObjectPath>

QString mprisStatusName(MprisStatus status)
{
    switch (status) {
    case MprisStatus::Playing:
        return QStringLiteral("Playing");
    case MprisStatus::Paused:
        return QStringLiteral("Paused");
    // Leaves the switch for the last return, which also covers a value outside the enum.
    case MprisStatus::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap mprisMetadata(const MprisPlayerState &state, int serial)
{
    // The URL alone decides whether a track is open; without it the other fields are ignored.
    if (state.url.isEmpty())
        return {};
    QVariantMap metadata{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(mprisTrackId(serial)))},
        {QStringLiteral("mpris:length"), state.lengthUs},
        {QStringLiteral("xesam:title"), state.title},
        {QStringLiteral("xesam:url"), state.url},
    };
    if (!state.artists.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), state.artists);
    if (!state.album.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), state.album);
    // Zero means no number: 0 leaves the key out, 7 is sent.
    if (state.trackNumber > 0)
        metadata.insert(QStringLiteral("xesam:trackNumber"), state.trackNumber);
    if (!state.artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), state.artUrl);
    return metadata;
}

QString mprisTrackId(int serial)
{
    // Serial 3 gives /org/lumetra/Player/Track/3. It must not be negative, as a D-Bus object path
    // allows no minus sign.
    return QStringLiteral("/org/lumetra/Player/Track/%1").arg(serial);
}
