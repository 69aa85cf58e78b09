#pragma once
// The main window. Its elements are made from the definition table in
// form1_definition.cpp; its handlers live one file per concern:
// skin/tracklist.cpp, skin/transport.cpp, skin/progress.cpp,
// skin/hover.cpp, skin/modes.cpp, skin/lifecycle.cpp, skin/infowindow.cpp.
// What they need of the program (its title, the info window) they ask of
// the host the program hands over (form1host.h).

#include "form1host.h"
#include "playback/mediaplayer.h"
#include "toolkit/form.h"
#include "toolkit/gauge.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/listbox.h"
#include "toolkit/panel.h"
#include "toolkit/timer.h"

#include <memory>
#include <string>

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    // The program that holds the window; handed over before the window
    // loads, and outlives it.
    void setHost(TForm1Host *host) { host_ = host; }

    // Makes the elements of the definition in order, then gives each the
    // loaded notice (the player opens its start-up sound there).
    void loadDefinition();
    void Loaded() override;

    // Elements, in creation order.
    TImage *Image5 = nullptr;
    TImage *Image6 = nullptr;
    TImage *Image2 = nullptr;
    TImage *Image29 = nullptr;
    TImage *Image4 = nullptr;
    TPanel *Panel1 = nullptr;
    TListBox *ListBox1 = nullptr;
    TMediaPlayer *MediaPlayer1 = nullptr;
    TTimer *Timer1 = nullptr;
    TImage *Image8 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TImage *Image13 = nullptr;
    TImage *Image15 = nullptr;
    TImage *Image25 = nullptr;
    TImage *Image26 = nullptr;
    TImage *Image17 = nullptr;
    TImage *Image18 = nullptr;
    TImage *Image19 = nullptr;
    TImage *Image20 = nullptr;
    TImage *Image21 = nullptr;
    TImage *Image22 = nullptr;
    TImage *Image23 = nullptr;
    TImage *Image24 = nullptr;
    TGauge *Gauge1 = nullptr;
    TImage *Image27 = nullptr;
    TImage *Image28 = nullptr;

    // Start-up and lifecycle.
    void FormCreate(TObject *Sender);
    // Track list.
    void FormActivate(TObject *Sender);
    void ListBox1Click(TObject *Sender);
    void MediaPlayer1Click(TObject *Sender, TMPBtnType Button, bool &DoDefault);
    void ShowPlayingControls();
    // Transport commands.
    void Image18Click(TObject *Sender);
    void Image20Click(TObject *Sender);
    void Image22Click(TObject *Sender);
    void Image24Click(TObject *Sender);
    void Image28Click(TObject *Sender);
    // Progress.
    void Timer1Timer(TObject *Sender);
    // Lets the progress timer rest while the player stands still, and
    // wakes it at the player's next outcome.
    void restProgressWhileStill();
    // Hover highlighting.
    void ResetHighlights();
    void LightLabels();
    void Image8MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image17MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image18MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image19MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image20MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image21MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image22MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image23MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image24MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image27MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image28MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Label1MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    // Compact and full modes.
    void Image13MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image15Click(TObject *Sender);
    void Image25MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Image26Click(TObject *Sender);
    // Info window.
    void Image5Click(TObject *Sender);
    void Image29Click(TObject *Sender);

private:
    friend class Form1Loader;
    TForm1Host *host_ = nullptr;
    // The timer is no element of a parent: the window owns it.
    std::unique_ptr<TTimer> timer_;
    int outcomeObserver_ = 0;
};

extern TForm1 *Form1;
