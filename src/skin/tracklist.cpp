// The track list: filling it from the track folder and playing a choice.
#include "playback/foldersearch.h"
#include "skin/form1.h"
#include "playback/trackfolder.h"

#include <string>
#include <unordered_set>
#include <vector>

void TForm1::FormActivate(TObject *)
{
    MediaPlayer1->Play();
    // Each activation adds only the names not listed yet, so returning from
    // the info window repeats nothing while new files still appear.
    std::unordered_set<std::string> listed;
    listed.reserve(size_t(ListBox1->Count()));
    for (int i = 0; i < ListBox1->Count(); ++i)
        listed.insert(ListBox1->itemText(i));
    const std::vector<std::string> tracks = findTracks(trackFolder());
    const TListBox::Filling filling(*ListBox1);
    for (const std::string &name : tracks)
        if (!listed.contains(name))
            ListBox1->Append(name);
}

void TForm1::ListBox1Click(TObject *)
{
    // With nothing selected (Backspace in an empty list) there is no track
    // to play and no look to change.
    const int index = ListBox1->ItemIndex();
    if (index < 0)
        return;
    ShowPlayingControls();
    Label1->setCaption(ListBox1->itemText(index));
    if (!Label1->Caption().empty()) {
        MediaPlayer1->FileName = trackFilePrefix() + Label1->Caption();
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    }
}

void TForm1::ShowPlayingControls()
{
    Form1->Image17->setVisible(true);
    Form1->Image27->setVisible(true);
    Form1->Image21->setVisible(true);
    Form1->Image23->setVisible(true);
    Form1->Label2->setVisible(true);
    Form1->Image5->setVisible(true);
    Form1->Image29->setVisible(false);
}

void TForm1::MediaPlayer1Click(TObject *, TMPBtnType Button, bool &)
{
    if (Button == TMPBtnType::btPlay && !Label1->Caption().empty()) {
        MediaPlayer1->FileName = trackFilePrefix() + Label1->Caption();
        MediaPlayer1->Open();
    }
}
