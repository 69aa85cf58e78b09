// The five transport commands: player operations first, then the look, so
// a failing operation leaves the look as it was.
#include "skin/form1.h"

// Previous: the open track again from its start.
void TForm1::Image18Click(TObject *)
{
    MediaPlayer1->Open();
    MediaPlayer1->Back();
    MediaPlayer1->Play();
    Image5->setVisible(true);
    Image29->setVisible(false);
}

// Play: on from where the track stands.
void TForm1::Image20Click(TObject *)
{
    MediaPlayer1->Play();
    Image27->setVisible(true);
    Image19->setVisible(false);
    Image20->setVisible(false);
    Image5->setVisible(true);
    Image29->setVisible(false);
}

// Stop: the track is reopened, so the next Play starts at its beginning.
void TForm1::Image22Click(TObject *)
{
    MediaPlayer1->Open();
    MediaPlayer1->Stop();
    Image19->setVisible(true);
    Image27->setVisible(false);
    Image28->setVisible(false);
    Image29->setVisible(true);
    Image5->setVisible(false);
}

// Next: the open track again, a step in where the device has video.
void TForm1::Image24Click(TObject *)
{
    MediaPlayer1->Open();
    MediaPlayer1->Step();
    MediaPlayer1->Play();
    Image5->setVisible(true);
    Image29->setVisible(false);
}

// Pause: the device stops where it is, so Play continues there.
void TForm1::Image28Click(TObject *)
{
    MediaPlayer1->Stop();
    Image19->setVisible(true);
    Image27->setVisible(false);
    Image28->setVisible(false);
    Image29->setVisible(true);
    Image5->setVisible(false);
}
