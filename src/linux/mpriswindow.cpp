#include "mpriswindow.h"

#include "mpriscover.h"
#include "platform/filenames.h"
#include "playback/trackfolder.h"
#include "skin/form1.h"
#include "qt/widgets.h"
#include "toolkit/dispatch.h"

#include <QApplication>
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
    return hotZone->Visible() && !boxOpen();
}

bool offered(TForm1 &window, MprisCommand command)
{
    return offered(window.*glyphCommand(command).hotZone);
}

std::optional<int> entryAfter(TForm1 &window, int selected)
{
    return mprisEntryAfter(selected, window.ListBox1->Count());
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
bool trackChosen(TForm1 &window)
{
    return window.Image17->Visible();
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

// Clicks the command's glyph when the user could click it now.
void runGlyphCommand(TForm1 &window, MprisCommand command)
{
    if (!trackChosen(window))
        return;
    if (command == MprisCommand::PlayPause)
        command = offered(window, MprisCommand::Play) ? MprisCommand::Play : MprisCommand::Pause;
    if (!offered(window, command))
        return;
    const GlyphCommand &entry = glyphCommand(command);
    dispatchEvent([&] { (window.*entry.click)(window.*entry.glyph); });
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
    explicit BoxWatch(TForm1 &window) { qtWidget(&window)->installEventFilter(this); }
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

// Moves the open track within: to a position past its end nothing, by an
// offset past its end on to the next entry, as Next does; before its
// start to its start. True when the track was moved.
bool runMove(TForm1 &window, const MprisRequest &request)
{
    if (!trackChosen(window) || !window.MediaPlayer1->DeviceOpen() || boxOpen())
        return false;
    bool moved = false;
    dispatchEvent([&] {
        TMediaPlayer &player = *window.MediaPlayer1;
        const qlonglong lengthUs = qlonglong(player.Length()) * 1000;
        const qlonglong targetUs = request.command == MprisCommand::SetPosition
                                       ? request.us
                                       : qlonglong(player.Position()) * 1000 + request.us;
        if (targetUs > lengthUs) {
            if (request.command == MprisCommand::Seek)
                if (const std::optional<int> next = entryAfter(window, window.ListBox1->ItemIndex()))
                    window.ListBox1->Choose(*next);
            return;
        }
        player.Seek(int32_t(qMax<qlonglong>(targetUs, 0) / 1000));
        moved = true;
    });
    return moved;
}

std::vector<TImage *> hotZones(TForm1 &window)
{
    std::vector<TImage *> zones;
    for (const GlyphCommand &entry : glyphCommands)
        zones.push_back(window.*entry.hotZone);
    return zones;
}

} // namespace

// While a message box is open neither a glyph nor the list can be used.
bool mprisBoxOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

void watchMprisWindow(TForm1 &window, QObject *watcher, const std::function<void()> &changed)
{
    auto *watch = new WindowWatcher(watcher, changed);
    for (TImage *hotZone : hotZones(window))
        qtWidget(hotZone)->installEventFilter(watch);
    qtWidget(&window)->installEventFilter(watch);
    auto *list = static_cast<QListWidget *>(qtWidget(window.ListBox1));
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, watcher, changed);
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, watcher, changed);
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, watcher, changed);
}

MprisPlayerState readMprisPlayerState(TForm1 &window, MprisCovers &covers)
{
    MprisPlayerState state;
    state.volume = window.MediaPlayer1->Volume();
    const int selected = window.ListBox1->ItemIndex();
    state.canGoNext = !boxOpen() && entryAfter(window, selected);
    state.canGoPrevious = !boxOpen() && mprisEntryBefore(selected);
    if (!trackChosen(window))
        return state;
    // Clients read CanPlay and CanPause as "the track can be played and
    // paused", whichever the slot offers at the moment (playerctl even
    // withholds the metadata of a player that cannot play); PlayPause
    // always has its glyph.
    const bool slotOffered = offered(window, MprisCommand::Play) || offered(window, MprisCommand::Pause);
    state.canPlay = slotOffered;
    state.canPause = slotOffered;
    TMediaPlayer &player = *window.MediaPlayer1;
    if (!player.DeviceOpen())
        return state;
    state.status = statusOf(player);
    state.url = fileUrl(qtText(player.FileName));
    readTags(state, player.Tags(), qtText(player.FileName), covers);
    state.lengthUs = qlonglong(player.Length()) * 1000;
    state.canSeek = !boxOpen() && state.lengthUs > 0;
    return state;
}

qlonglong readMprisPositionUs(TForm1 &window)
{
    if (!trackChosen(window) || !window.MediaPlayer1->DeviceOpen())
        return 0;
    return qlonglong(window.MediaPlayer1->Position()) * 1000;
}

void setMprisVolume(TForm1 &window, double volume)
{
    window.MediaPlayer1->setVolume(volume);
}

bool runMprisRequests(TForm1 &window, const std::vector<MprisRequest> &requests)
{
    if (boxOpen())
        return false;
    const MprisTurn turn = mergeRequests(requests, window.ListBox1->ItemIndex(), window.ListBox1->Count());
    const BoxWatch box(window);
    if (turn.choice)
        window.ListBox1->Choose(*turn.choice);
    bool moved = false;
    for (const MprisRequest &request : turn.after) {
        if (box.seen())
            break;
        if (isMprisMove(request.command))
            moved = runMove(window, request) || moved;
        else
            runGlyphCommand(window, request.command);
    }
    return moved;
}

MprisEntry mprisEntryOf(TForm1 &window, const QString &uri)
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
    for (int i = 0; i < window.ListBox1->Count(); ++i)
        if (qtText(window.ListBox1->ItemText(i)) == name)
            return {i, {}};
    return {-1, QStringLiteral(u"«%1» немає у списку треків.").arg(name)};
}
