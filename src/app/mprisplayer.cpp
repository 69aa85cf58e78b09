#include "mprisplayer.h"

#include "skin/form1.h"
#include "toolkit/dispatch.h"

#include <QApplication>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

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

// Silence with the track halfway is a pause: Play goes on from there. At
// its start (after Stop) or at its end nothing is held.
QString statusOf(TMediaPlayer &player)
{
    if (player.Mode() == TMPModes::mpPlaying)
        return QStringLiteral("Playing");
    const qint64 position = player.Position();
    const qint64 length = player.Length();
    return position > 0 && position < length ? QStringLiteral("Paused") : QStringLiteral("Stopped");
}

void click(void (TForm1::*handler)(TObject *), TImage *glyph)
{
    dispatchEvent([&] { (Form1->*handler)(glyph); });
}

} // namespace

MprisPlayerState readMprisPlayerState()
{
    MprisPlayerState state;
    if (!trackChosen())
        return state;
    // Clients read CanPlay and CanPause as "the track can be played and
    // paused", whichever the slot offers at the moment (playerctl even
    // withholds the metadata of a player that cannot play); PlayPause
    // always has its glyph.
    const bool slotOffered = offered(Form1->Image19) || offered(Form1->Image27);
    state.canPlay = slotOffered;
    state.canPause = slotOffered;
    state.canGoNext = offered(Form1->Image23);
    state.canGoPrevious = offered(Form1->Image17);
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
        command = offered(Form1->Image19) ? MprisCommand::Play : MprisCommand::Pause;
    switch (command) {
    case MprisCommand::Play:
        if (offered(Form1->Image19))
            click(&TForm1::Image20Click, Form1->Image20);
        break;
    case MprisCommand::Pause:
        if (offered(Form1->Image27))
            click(&TForm1::Image28Click, Form1->Image28);
        break;
    case MprisCommand::Stop:
        if (offered(Form1->Image21))
            click(&TForm1::Image22Click, Form1->Image22);
        break;
    case MprisCommand::Next:
        if (offered(Form1->Image23))
            click(&TForm1::Image24Click, Form1->Image24);
        break;
    case MprisCommand::Previous:
        if (offered(Form1->Image17))
            click(&TForm1::Image18Click, Form1->Image18);
        break;
    case MprisCommand::PlayPause:
        break;
    }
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
