// The null platform's peers and shell (nullplatform.h).
#include "nullplatform.h"

#include "playback/mediaplayer.h"
#include "toolkit/codeplace.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/peers.h"
#include "toolkit/shell.h"

namespace {

// Gives the toolkit's controls peers that draw nothing, and a shell that records message boxes
// instead of showing them. The makePeer overloads choose the peer by the control's type; the label
// and form peers keep a reference to their control and read it when asked. Error and fatal boxes
// end up in one shared list, which errorBoxes hands out, and the form peers share one pointer to
// the active form.
struct Shell {
    std::vector<std::string> boxes;
    std::function<void()> whileBoxOpen;
};
Shell &shellState()
{
    static Shell state;
    return state;
}

class NullPeer : public ControlPeer {
public:
    void visibleChanged() override {}
    void boundsChanged() override {}
    void hintChanged() override {}
    void lookChanged() override {}
};

// The caption is read at each call, so a change needs no notice: 5 bytes give 30 by 13, an empty
// caption 0 by 13.
class NullLabelPeer : public LabelPeer {
public:
    explicit NullLabelPeer(TLabel &label) : label_(label) {}
    void visibleChanged() override {}
    void boundsChanged() override {}
    void hintChanged() override {}
    void lookChanged() override {}
    // Six pixels a byte, one line.
    TSize textExtent() const override { return {int(label_.Caption().size()) * 6, 13}; }

private:
    TLabel &label_;
};

// Focus is only ever gained here: after setFocus, focused stays true for the peer's life.
class NullListPeer : public ListBoxPeer {
public:
    void visibleChanged() override {}
    void boundsChanged() override {}
    void hintChanged() override {}
    void lookChanged() override {}
    void itemAppended() override {}
    void itemsCleared() override {}
    void itemIndexChanged() override {}
    void setFocus() override { focused_ = true; }
    bool focused() const override { return focused_; }

private:
    bool focused_ = false;
};

// The form's frame is none. One form at most is active; hiding it leaves
// none active, as nothing but the program gives the focus on.
class NullFormPeer : public FormPeer {
public:
    explicit NullFormPeer(TForm &form) : form_(form) {}
    ~NullFormPeer() override
    {
        // The shared pointer must not outlive the peer it points to; another form's activation is
        // left alone.
        if (active_ == this)
            active_ = nullptr;
    }
    void visibleChanged() override
    {
        if (!form_.Visible() && active_ == this)
            active_ = nullptr;
    }
    void boundsChanged() override {}
    void hintChanged() override {}
    void lookChanged() override {}
    int frameHeight() const override { return 0; }
    void captionChanged() override {}
    void setTabOrder(const std::vector<TControl *> &) override {}
    void activate() override
    {
        // A hidden form cannot become active, and activating the active one again sends no second
        // notice.
        if (!form_.Visible() || active_ == this)
            return;
        // Set before the notice, so that code run by focusMovedTo already sees this form as
        // active, and the former one as not.
        active_ = this;
        TForm::focusMovedTo(&form_);
    }
    bool active() const override { return active_ == this; }
    TRect frameRect() const override { return form_.BoundsRect(); }
    void moveFrameTo(TPoint topLeft) override
    {
        // With no frame, the client size is the whole size: a 400 by 300 form moved to 10, 20 gets
        // the bounds 10, 20, 400, 300.
        form_.setBounds({topLeft.x, topLeft.y, form_.ClientSize().width, form_.ClientSize().height});
    }

private:
    TForm &form_;
    static inline NullFormPeer *active_ = nullptr;
};

// No time passes on the null platform: a timer never ticks by itself.
class NullTimerPeer : public TimerPeer {
public:
    void scheduleTick(int) override {}
    void cancel() override {}
};

} // namespace

std::unique_ptr<ControlPeer> makePeer(TImage &) { return std::make_unique<NullPeer>(); }
std::unique_ptr<LabelPeer> makePeer(TLabel &label) { return std::make_unique<NullLabelPeer>(label); }
std::unique_ptr<ControlPeer> makePeer(TPanel &) { return std::make_unique<NullPeer>(); }
std::unique_ptr<ControlPeer> makePeer(TGauge &) { return std::make_unique<NullPeer>(); }
std::unique_ptr<ListBoxPeer> makePeer(TListBox &) { return std::make_unique<NullListPeer>(); }
std::unique_ptr<ControlPeer> makePeer(TMediaPlayer &) { return std::make_unique<NullPeer>(); }
std::unique_ptr<FormPeer> makePeer(TForm &form) { return std::make_unique<NullFormPeer>(form); }
std::unique_ptr<TimerPeer> makePeer(TTimer &) { return std::make_unique<NullTimerPeer>(); }

CodePlace codePlaceOf(const void *address)
{
    // The address is passed on as it is, with no module base subtracted.
    return {reinterpret_cast<uintptr_t>(address), programFileName()};
}

std::string programFileName()
{
    return "lumetra";
}

namespace shell {

void runLoop() {}
void quit() {}
void setTitle(const std::string &) {}

void showErrorBox(const std::string &text, const std::string &)
{
    // Recorded before the action runs, so the action already finds this box in errorBoxes.
    shellState().boxes.push_back(text);
    // The action runs inside this call, as events do under a modal box; calling an empty
    // std::function would throw, hence the test.
    if (shellState().whileBoxOpen)
        shellState().whileBoxOpen();
}

void showFatalBox(const std::string &text)
{
    // Joins the same list as the error boxes, but does not run the action.
    shellState().boxes.push_back(text);
}

void setBusyPointer(bool) {}

} // namespace shell

namespace nullplatform {

const std::vector<std::string> &errorBoxes()
{
    // This is the live list, not a copy: boxes shown later appear in it too.
    return shellState().boxes;
}

void setWhileBoxOpen(std::function<void()> action)
{
    shellState().whileBoxOpen = std::move(action);
}

} // namespace nullplatform
