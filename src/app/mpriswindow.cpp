#include "mpriswindow.h"

#include "mpriscover.h"
#include "playback/trackfolder.h"
#include "skin/form1.h"
#include "toolkit/dispatch.h"

#include <QApplication>
#include <QDBusObjectPath>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QUrl>
#include <array>
#include <optional>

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

// While a message box is open neither a glyph nor the list can be used.
bool boxOpen()
{
    return QApplication::activeModalWidget() != nullptr;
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

QString fileUrl(const QString &fileName)
{
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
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
void readTags(MprisPlayerState &state, const TrackTags &tags, const QString &fileName)
{
    state.title = tags.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : tags.title;
    state.artists = tags.artists;
    state.album = tags.album;
    state.trackNumber = tags.trackNumber;
    state.artUrl = mprisCoverUrl(tags.picture, tags.pictureType);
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

} // namespace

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

MprisPlayerState readMprisPlayerState()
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
    readTags(state, player.Tags(), player.FileName);
    state.lengthUs = qlonglong(player.Length()) * 1000;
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

void runMprisRequests(const std::vector<MprisRequest> &requests)
{
    if (!Form1 || boxOpen())
        return;
    int selected = Form1->ListBox1->ItemIndex();
    std::optional<int> choice;
    std::vector<MprisCommand> after;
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
        default:
            // The first PlayPause of a run makes the slot offer what is
            // heard; from there each two undo each other.
            if (request.command == MprisCommand::PlayPause && after.size() >= 2
                && after.back() == MprisCommand::PlayPause && after.end()[-2] == MprisCommand::PlayPause)
                after.pop_back();
            else if (after.empty() || after.back() != request.command || request.command == MprisCommand::PlayPause)
                after.push_back(request.command);
            continue;
        }
        if (chosen) {
            selected = *chosen;
            choice = chosen;
            after.clear();
        }
    }
    if (choice)
        Form1->ListBox1->Choose(*choice);
    for (const MprisCommand command : after)
        runGlyphCommand(command);
}

MprisEntry mprisEntryOf(const QString &uri)
{
    const QUrl url(uri);
    if (!url.isValid() || !url.isLocalFile())
        return {-1, QStringLiteral(u"Відкрити можна лише файл (file://), а не «%1».").arg(uri)};
    const QFileInfo file(QDir::cleanPath(url.toLocalFile()));
    const QString folder = QDir(trackFolder()).canonicalPath();
    if (folder.isEmpty() || file.dir().canonicalPath() != folder)
        return {-1, QStringLiteral(u"«%1» не лежить у теці треків.").arg(file.filePath())};
    for (int i = 0; i < Form1->ListBox1->Count(); ++i)
        if (Form1->ListBox1->ItemText(i) == file.fileName())
            return {i, {}};
    return {-1, QStringLiteral(u"«%1» немає у списку треків.").arg(file.fileName())};
}

QVariantMap mprisMetadata(const MprisPlayerState &state, int serial)
{
    if (state.url.isEmpty())
        return {};
    const QString trackId = QStringLiteral("/org/lumetra/Player/Track/%1").arg(serial);
    QVariantMap metadata{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId))},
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
