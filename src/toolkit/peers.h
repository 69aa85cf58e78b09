#pragma once
// What the window toolkit's elements ask of the platform beneath them.
// Every element holds a peer: the platform's widget or window that shows
// it and hands the user's pointer and keys back to it. An element keeps
// its own state (visibility, place, texts, colours, values) and tells its
// peer when that changes; the peer reads what it draws from its element.
// The platform library the program links defines the makePeer functions.
// The interfaces made on ControlPeer derive from it as a plain base: a
// platform writes ControlPeer's part once, in a base template that takes
// the interface to implement (ControlPeer, LabelPeer...) as its parameter.

#include "types.h"

#include <memory>
#include <string>
#include <vector>

class TControl;
class TWinControl;
class TImage;
class TLabel;
class TPanel;
class TGauge;
class TListBox;
class TForm;
class TTimer;

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void visibleChanged() = 0;
    virtual void boundsChanged() = 0;
    // The hint, whether it shows, the cursor.
    virtual void hintChanged() = 0;
    // What the element shows has changed: its picture, text, colour or value.
    virtual void lookChanged() = 0;
    // The element's name or the name assistive technology hears changed.
    virtual void identityChanged() {}
};

class LabelPeer : public ControlPeer {
public:
    // The size the caption takes in the label's font.
    virtual TSize textExtent() const = 0;
};

class ListBoxPeer : public ControlPeer {
public:
    virtual void itemAppended() = 0;
    virtual void itemsCleared() = 0;
    // Entries follow, appended one by one, until the fill ends; a list
    // that redraws itself for each entry waits for the end.
    virtual void fillBegun() {}
    virtual void fillEnded() {}
    virtual void itemIndexChanged() = 0;
    virtual void setFocus() = 0;
    virtual bool focused() const = 0;
};

class FormPeer : public ControlPeer {
public:
    // Height of the frame (caption bar and borders) around the client area.
    virtual int frameHeight() const = 0;
    virtual void captionChanged() = 0;
    // The order in which Tab moves the focus between the focus stops.
    virtual void setTabOrder(const std::vector<TControl *> &stops) = 0;
    // Brings the shown window to the front and gives it the focus.
    virtual void activate() = 0;
    virtual bool active() const = 0;
    // The outer rectangle, frame included, in screen coordinates.
    virtual TRect frameRect() const = 0;
    virtual void moveFrameTo(TPoint topLeft) = 0;
};

class TimerPeer {
public:
    virtual ~TimerPeer() = default;
    // The element's tick comes once, `milliseconds` from now; an earlier
    // request is dropped.
    virtual void scheduleTick(int milliseconds) = 0;
    virtual void cancel() = 0;
};

std::unique_ptr<ControlPeer> makePeer(TImage &image);
std::unique_ptr<LabelPeer> makePeer(TLabel &label);
std::unique_ptr<ControlPeer> makePeer(TPanel &panel);
std::unique_ptr<ControlPeer> makePeer(TGauge &gauge);
std::unique_ptr<ListBoxPeer> makePeer(TListBox &list);
std::unique_ptr<FormPeer> makePeer(TForm &form);
std::unique_ptr<TimerPeer> makePeer(TTimer &timer);
