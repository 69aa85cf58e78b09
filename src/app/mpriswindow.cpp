#include "mpriswindow.h"

#include "mpriscover.h"
#include "platform/filenames.h"
#include "playback/trackfolder.h"
#include "skin/form1.h"
#include "toolkit/dispatch.h"

#include <QApplication>
#include <QDBusObjectPath>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// Each command of the controls is the click on one glyph, offered while
// the hot zone over its slot is shown.
struct GlyphCommand {
    MprisCommand command;
    TImage *TForm1::*hotZone;
    TImage *TForm1::*glyph;
    void (TForm1::*click)(TObject *);
};
constexpr std::array<GlyphCommand, 5> glyphCommands{{
    {MprisCommand::Play, &TForm1::Image19, &TForm1::Image20, &TForm1::Image20Click},
    {MprisCommand::Pause, &TForm1::Image27, &TForm1::Image28, &TForm1::Image28Click},
    {MprisCommand::Stop, &TForm1::Image21, &TForm1::Image22, &TForm1::Image22Click},
    {MprisCommand::Next, &TForm1::Image23, &TForm1::Image24, &TForm1::Image24Click},
    {MprisCommand::Previous, &TForm1::Image17, &TForm1::Image18, &TForm1::Image18Click},
}};

const GlyphCommand &glyphCommand(MprisCommand command)
{
    for (const GlyphCommand &entry : glyphCommands)
        if (entry.command == command)
            return entry;
    return glyphCommands.front();
}

bool boxOpen()
{
    return mprisBoxOpen();
}

// A hot zone shown in the panel: hovering it lights the glyph that takes
// the click.
bool offered(const TImage *hotZone)
{
    return hotZone->isVisibleTo(hotZone->parentWidget()) && !boxOpen();
}

// The list entry after or before the selected one; with nothing selected
// the first entry comes next, and none before.
std::optional<int> entryAfter(int selected)
{
    if (selected + 1 < Form1->ListBox1->Count())
        return selected + 1;
    return std::nullopt;
}

std::optional<int> entryBefore(int selected)
{
    if (selected > 0)
        return selected - 1;
    return std::nullopt;
}

// Reports the showing and hiding of the hot zones, and the main window
// blocked by a message box and free again.
class WindowWatcher : public QObject {
public:
    WindowWatcher(QObject *parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
            changed_();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

// The hot zones stay shown once a track has been chosen.
bool trackChosen()
{
    return Form1 && Form1->Image17->isVisibleTo(Form1->Panel1);
}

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

bool offered(MprisCommand command)
{
    return offered(Form1->*glyphCommand(command).hotZone);
}

// Clicks the command's glyph when the user could click it now.
void runGlyphCommand(MprisCommand command)
{
    if (!trackChosen())
        return;
    if (command == MprisCommand::PlayPause)
        command = offered(MprisCommand::Play) ? MprisCommand::Play : MprisCommand::Pause;
    if (!offered(command))
        return;
    const GlyphCommand &entry = glyphCommand(command);
    dispatchEvent([&] { (Form1->*entry.click)(Form1->*entry.glyph); });
}

// What the tags leave out comes from the file's name.
void readTags(MprisPlayerState &state, const TrackTags &tags, const QString &fileName, MprisCovers &covers)
{
    state.title = tags.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : tags.title;
    state.artists = tags.artists;
    state.album = tags.album;
    state.trackNumber = tags.trackNumber;
    state.artUrl = covers.urlOf(tags.picture, tags.pictureType);
}

// Silence with the track halfway is a pause: Play goes on from there. At
// its start (after Stop) or at its end nothing is held.
MprisStatus statusOf(TMediaPlayer &player)
{
    if (player.Mode() == TMPModes::mpPlaying)
        return MprisStatus::Playing;
    const qint64 position = player.Position();
    const qint64 length = player.Length();
    return position > 0 && position < length ? MprisStatus::Paused : MprisStatus::Stopped;
}

// Sees the main window blocked by a message box: an error box.
class BoxWatch : public QObject {
public:
    BoxWatch() { Form1->installEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            seen_ = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

bool isMove(MprisCommand command)
{
    return command == MprisCommand::Seek || command == MprisCommand::SetPosition;
}

// Moves in a row add up: an offset to the move before it, a position in
// place of it.
bool mergedMove(std::vector<MprisRequest> &after, const MprisRequest &request)
{
    if (after.empty() || !isMove(after.back().command))
        return false;
    if (request.command == MprisCommand::SetPosition)
        after.back() = request;
    else
        after.back().us += request.us;
    return true;
}

// Moves the open track within: to a position past its end nothing, by an
// offset past its end on to the next entry, as Next does; before its
// start to its start. True when the track was moved.
bool runMove(const MprisRequest &request)
{
    if (!trackChosen() || !Form1->MediaPlayer1->DeviceOpen() || boxOpen())
        return false;
    bool moved = false;
    dispatchEvent([&] {
        TMediaPlayer &player = *Form1->MediaPlayer1;
        const qlonglong lengthUs = qlonglong(player.Length()) * 1000;
        const qlonglong targetUs = request.command == MprisCommand::SetPosition
                                       ? request.us
                                       : qlonglong(player.Position()) * 1000 + request.us;
        if (targetUs > lengthUs) {
            if (request.command == MprisCommand::Seek)
                if (const std::optional<int> next = entryAfter(Form1->ListBox1->ItemIndex()))
                    Form1->ListBox1->Choose(*next);
            return;
        }
        player.Seek(int32_t(qMax<qlonglong>(targetUs, 0) / 1000));
        moved = true;
    });
    return moved;
}

// A turn's requests merged: the last choice of a track, and the commands
// that came after it.
struct Turn {
    std::optional<int> choice;
    std::vector<MprisRequest> after;
};

// The first PlayPause of a run makes the slot offer what is heard; from
// there each two undo each other. A repeated Play, Pause or Stop counts once.
void addGlyphCommand(std::vector<MprisRequest> &after, const MprisRequest &request)
{
    const auto commandAt = [&](qsizetype fromEnd) { return after.end()[-fromEnd].command; };
    if (request.command == MprisCommand::PlayPause && after.size() >= 2 && commandAt(1) == MprisCommand::PlayPause
        && commandAt(2) == MprisCommand::PlayPause)
        after.pop_back();
    else if (after.empty() || commandAt(1) != request.command || request.command == MprisCommand::PlayPause)
        after.push_back(request);
}

Turn mergedTurn(const std::vector<MprisRequest> &requests)
{
    Turn turn;
    int selected = Form1->ListBox1->ItemIndex();
    for (const MprisRequest &request : requests) {
        std::optional<int> chosen;
        switch (request.command) {
        case MprisCommand::Next:
            chosen = entryAfter(selected);
            break;
        case MprisCommand::Previous:
            chosen = entryBefore(selected);
            break;
        case MprisCommand::Open:
            if (request.entry >= 0 && request.entry < Form1->ListBox1->Count())
                chosen = request.entry;
            break;
        case MprisCommand::SetPosition:
            // Its track id named the track open when it came, not a choice
            // of this turn.
            if (!turn.choice && !mergedMove(turn.after, request))
                turn.after.push_back(request);
            continue;
        case MprisCommand::Seek:
            if (!mergedMove(turn.after, request))
                turn.after.push_back(request);
            continue;
        default:
            addGlyphCommand(turn.after, request);
            continue;
        }
        if (chosen) {
            selected = *chosen;
            turn.choice = chosen;
            turn.after.clear();
        }
    }
    return turn;
}

} // namespace

// While a message box is open neither a glyph nor the list can be used.
bool mprisBoxOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

QString mprisStatusName(MprisStatus status)
{
    switch (status) {
    case MprisStatus::Playing:
        return QStringLiteral("Playing");
    case MprisStatus::Paused:
        return QStringLiteral("Paused");
    case MprisStatus::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

static std::vector<TImage *> mprisHotZones()
{
    std::vector<TImage *> zones;
    for (const GlyphCommand &entry : glyphCommands)
        zones.push_back(Form1->*entry.hotZone);
    return zones;
}

void watchMprisWindow(QObject *watcher, const std::function<void()> &changed)
{
    auto *window = new WindowWatcher(watcher, changed);
    for (TImage *hotZone : mprisHotZones())
        hotZone->installEventFilter(window);
    Form1->installEventFilter(window);
    TListBox *list = Form1->ListBox1;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, watcher, changed);
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, watcher, changed);
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, watcher, changed);
}

MprisPlayerState readMprisPlayerState(MprisCovers &covers)
{
    MprisPlayerState state;
    state.volume = Form1->MediaPlayer1->Volume();
    const int selected = Form1->ListBox1->ItemIndex();
    state.canGoNext = !boxOpen() && entryAfter(selected);
    state.canGoPrevious = !boxOpen() && entryBefore(selected);
    if (!trackChosen())
        return state;
    // Clients read CanPlay and CanPause as "the track can be played and
    // paused", whichever the slot offers at the moment (playerctl even
    // withholds the metadata of a player that cannot play); PlayPause
    // always has its glyph.
    const bool slotOffered = offered(MprisCommand::Play) || offered(MprisCommand::Pause);
    state.canPlay = slotOffered;
    state.canPause = slotOffered;
    TMediaPlayer &player = *Form1->MediaPlayer1;
    if (!player.DeviceOpen())
        return state;
    state.status = statusOf(player);
    state.url = fileUrl(player.FileName);
    readTags(state, player.Tags(), player.FileName, covers);
    state.lengthUs = qlonglong(player.Length()) * 1000;
    state.canSeek = !boxOpen() && state.lengthUs > 0;
    return state;
}

qlonglong readMprisPositionUs()
{
    if (!trackChosen() || !Form1->MediaPlayer1->DeviceOpen())
        return 0;
    return qlonglong(Form1->MediaPlayer1->Position()) * 1000;
}

void setMprisVolume(double volume)
{
    Form1->MediaPlayer1->setVolume(volume);
}

bool runMprisRequests(const std::vector<MprisRequest> &requests)
{
    if (!Form1 || boxOpen())
        return false;
    const Turn turn = mergedTurn(requests);
    const BoxWatch box;
    if (turn.choice)
        Form1->ListBox1->Choose(*turn.choice);
    bool moved = false;
    for (const MprisRequest &request : turn.after) {
        if (box.seen())
            break;
        if (isMove(request.command))
            moved = runMove(request) || moved;
        else
            runGlyphCommand(request.command);
    }
    return moved;
}

MprisEntry mprisEntryOf(const QString &uri)
{
    const std::optional<QString> path = localFileOfUrl(uri);
    if (!path)
        return {-1, QStringLiteral(u"Відкрити можна лише файл (file://), а не «%1».").arg(uri)};
    const QString file = QDir::cleanPath(*path);
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const QString name = file.mid(slash + 1);
    const QString folder = canonicalFolder(trackFolder());
    if (folder.isEmpty() || canonicalFolder(slash > 0 ? file.left(slash) : QStringLiteral("/")) != folder)
        return {-1, QStringLiteral(u"«%1» не лежить у теці треків.").arg(file)};
    for (int i = 0; i < Form1->ListBox1->Count(); ++i)
        if (Form1->ListBox1->ItemText(i) == name)
            return {i, {}};
    return {-1, QStringLiteral(u"«%1» немає у списку треків.").arg(name)};
}

QVariantMap mprisMetadata(const MprisPlayerState &state, int serial)
{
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
    if (state.trackNumber > 0)
        metadata.insert(QStringLiteral("xesam:trackNumber"), state.trackNumber);
    if (!state.artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), state.artUrl);
    return metadata;
}

QString mprisTrackId(int serial)
{
    return QStringLiteral("/org/lumetra/Player/Track/%1").arg(serial);
}
