#include "mpriswindow.h"

#include "skin/form1.h"
#include "toolkit/dispatch.h"

#include <QApplication>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <array>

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

// A hot zone shown in the panel: hovering it lights the glyph that takes
// the click. While a message box is open no glyph can be clicked.
bool offered(const TImage *hotZone)
{
    return hotZone->isVisibleTo(hotZone->parentWidget()) && !QApplication::activeModalWidget();
}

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

std::vector<TImage *> mprisHotZones()
{
    std::vector<TImage *> zones;
    for (const GlyphCommand &entry : glyphCommands)
        zones.push_back(Form1->*entry.hotZone);
    return zones;
}

MprisPlayerState readMprisPlayerState()
{
    MprisPlayerState state;
    if (!trackChosen())
        return state;
    // Clients read CanPlay and CanPause as "the track can be played and
    // paused", whichever the slot offers at the moment (playerctl even
    // withholds the metadata of a player that cannot play); PlayPause
    // always has its glyph.
    const bool slotOffered = offered(MprisCommand::Play) || offered(MprisCommand::Pause);
    state.canPlay = slotOffered;
    state.canPause = slotOffered;
    state.canGoNext = offered(MprisCommand::Next);
    state.canGoPrevious = offered(MprisCommand::Previous);
    TMediaPlayer &player = *Form1->MediaPlayer1;
    if (!player.DeviceOpen())
        return state;
    state.status = statusOf(player);
    state.url = fileUrl(player.FileName);
    state.title = Form1->Label1->Caption();
    state.lengthUs = qlonglong(player.Length()) * 1000;
    return state;
}

qlonglong readMprisPositionUs()
{
    if (!trackChosen() || !Form1->MediaPlayer1->DeviceOpen())
        return 0;
    return qlonglong(Form1->MediaPlayer1->Position()) * 1000;
}

void runMprisCommand(MprisCommand command)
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

QVariantMap mprisMetadata(const MprisPlayerState &state, int trackNumber)
{
    if (state.url.isEmpty())
        return {};
    const QString trackId = QStringLiteral("/org/lumetra/Player/Track/%1").arg(trackNumber);
    return {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId))},
        {QStringLiteral("mpris:length"), state.lengthUs},
        {QStringLiteral("xesam:title"), state.title},
        {QStringLiteral("xesam:url"), state.url},
    };
}
