#pragma once
// A top-level window of the program: a frame with a caption and a close
// box only, and a fixed client size. Its bounds are its client area's
// size, with the frame's outer top-left corner on the screen as its place.

#include "control.h"

#include <functional>
#include <string>

class TForm : public TWinControl {
public:
    // `owner`: the window this one stays above (the main window for the
    // info window); null for the main window.
    explicit TForm(TForm *owner = nullptr);
    ~TForm() override;

    TForm *Owner() const { return owner_; }

    const std::string &Caption() const { return caption_; }
    void setCaption(const std::string &caption);
    // The window's font, which its elements use unless they set their own.
    TFont Font{"MS Sans Serif", 11};

    TSize ClientSize() const { return BoundsRect().size(); }
    void setClientSize(TSize size);
    // Sets the outer height, caption bar and borders included; the left,
    // top and width stay.
    void setOuterHeight(int height);
    int frameHeight() const { return peer().frameHeight(); }
    // The outer rectangle on the screen, frame included.
    TRect frameRect() const { return peer().frameRect(); }
    void moveFrameTo(TPoint topLeft);

    void Show() { setVisible(true); }
    void Hide() { setVisible(false); }
    // Brings the window to the front and gives it the focus.
    void Activate() { peer().activate(); }
    bool Active() const { return peer().active(); }
    // The close box, the system's close command or key: what closing does
    // is OnClose's; without one the window hides.
    void Close();
    std::function<void()> OnClose;

    void setTabOrder(const std::vector<TControl *> &stops) { peer().setTabOrder(stops); }

    // The notice that all elements are loaded, given before the creation
    // handler runs.
    virtual void Loaded() {}
    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;

    // The program's main window: closing it ends the program, and other
    // windows place themselves over it. Null before one is made.
    static TForm *MainForm();
    static void setMainForm(TForm *form);

    // From the platform: the keyboard focus went to `form`, or to a window
    // of the program that is no form (a box) when it is null. The focus
    // going to another program is not told.
    static void focusMovedTo(TForm *form);
    static void setFocusObserver(std::function<void(TForm *)> observer);

    // Whether a message box of the program is open: no window of the
    // program can be used while one is. The main form's observers hear
    // TChange::Blocked as a box opens and as the last one closes;
    // boxesShown() counts the boxes opened so far, so a caller can tell
    // that one came and went during a call.
    static bool boxOpen();
    static int boxesShown();
    // From the program, around each box it shows.
    static void boxOpened();
    static void boxClosed();

protected:
    FormPeer &peer() const { return static_cast<FormPeer &>(*peer_); }

private:
    TForm *owner_;
    std::string caption_;
};
