#include "mpriswindow.h"

#include "mpriscover.h"
#include "linux/system/filenames.h"
#include "playback/trackfolder.h"
#include "skin/form1.h"
#include "skin/remote.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// File names keep the bytes that are not UTF-8 (platform/filenames.h); so
// must the current folder they are taken from.
QString currentFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? decodeFileName(QByteArray(folder.get())) : QString();
}

QString fileUrl(const QString &fileName)
{
    const QString path = fileName.startsWith(QLatin1Char('/')) ? fileName : currentFolder() + '/' + fileName;
    return localFileUrl(QDir::cleanPath(path));
}

// The folder with links and ".." resolved, empty when it is not there.
QString canonicalFolder(const QString &path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(encodeFileName(path).constData(), nullptr),
                                                                &std::free);
    return resolved ? decodeFileName(QByteArray(resolved.get())) : QString();
}

// What the tags leave out comes from the file's name.
void readTags(MprisPlayerState &state, const TrackTags &tags, const QString &fileName, MprisCovers &covers)
{
    state.title = tags.title.empty() ? QFileInfo(fileName).completeBaseName() : QString::fromStdString(tags.title);
    state.artists.clear();
    for (const std::string &artist : tags.artists)
        state.artists.append(QString::fromStdString(artist));
    state.album = QString::fromStdString(tags.album);
    state.trackNumber = tags.trackNumber;
    state.artUrl = covers.urlOf(QByteArray::fromStdString(tags.picture), QString::fromStdString(tags.pictureType));
}

MprisStatus statusOf(RemoteStatus status)
{
    switch (status) {
    case RemoteStatus::Playing:
        return MprisStatus::Playing;
    case RemoteStatus::Paused:
        return MprisStatus::Paused;
    default:
        return MprisStatus::Stopped;
    }
}

} // namespace

MprisPlayerState readMprisPlayerState(TForm1 &window, const TRemoteControl &remote, MprisCovers &covers)
{
    MprisPlayerState state;
    state.volume = window.MediaPlayer1->volume();
    state.canGoNext = remote.offered(RemoteCommand::Next);
    state.canGoPrevious = remote.offered(RemoteCommand::Previous);
    if (!remote.trackChosen())
        return state;
    // Clients read CanPlay and CanPause as "the track can be played and
    // paused", whichever the slot offers at the moment (playerctl even
    // withholds the metadata of a player that cannot play); PlayPause
    // always has its glyph.
    state.canPlay = remote.playPauseOffered();
    state.canPause = state.canPlay;
    const std::string fileName = remote.openFileName();
    if (fileName.empty())
        return state;
    state.status = statusOf(remote.status());
    state.url = fileUrl(qtText(fileName));
    readTags(state, window.MediaPlayer1->tags(), qtText(fileName), covers);
    state.lengthUs = qlonglong(remote.lengthMs()) * 1000;
    state.canSeek = !TRemoteControl::boxOpen() && state.lengthUs > 0;
    return state;
}

qlonglong readMprisPositionUs(const TRemoteControl &remote)
{
    return qlonglong(remote.positionMs()) * 1000;
}

void setMprisVolume(TForm1 &window, double volume)
{
    window.MediaPlayer1->setVolume(volume);
}

MprisEntry mprisEntryOf(const TRemoteControl &remote, const QString &uri)
{
    const std::optional<QString> path = localFileOfUrl(uri);
    if (!path)
        return {-1, QStringLiteral(u"Відкрити можна лише файл (file://), а не «%1».").arg(uri)};
    const QString file = QDir::cleanPath(*path);
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const QString name = file.mid(slash + 1);
    const QString folder = canonicalFolder(qtText(trackFolder()));
    if (folder.isEmpty() || canonicalFolder(slash > 0 ? file.left(slash) : QStringLiteral("/")) != folder)
        return {-1, QStringLiteral(u"«%1» не лежить у теці треків.").arg(file)};
    if (const std::optional<int> entry = remote.entryNamed(stdText(name)))
        return {*entry, {}};
    return {-1, QStringLiteral(u"«%1» немає у списку треків.").arg(name)};
}
