#pragma once
// The base of the window's elements. An element keeps its own state and
// tells its peer (peers.h) when it changes. The peer hands the pointer
// back: every pointer movement and click that reaches an element (the
// topmost visible one under the pointer) goes to its handler, whether or
// not one is bound, and runs through dispatchEvent. Those who follow the
// window from outside hear of its elements' changes as notices
// (changes.h).

#include "changes.h"
#include "object.h"
#include "peers.h"
#include "types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;

class TControl : public TObject {
public:
    explicit TControl(TWinControl *parent);
    ~TControl() override;

    TWinControl *Parent() const { return parent_; }

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;

    bool Visible() const { return visible_; }
    virtual void setVisible(bool visible);
    // Visible, and so are all its parents up to the window.
    bool Showing() const;

    // Place and size within the parent's client area.
    const TRect &BoundsRect() const { return bounds_; }
    void setBounds(const TRect &rect);
    void setSize(TSize size) { setBounds({bounds_.left, bounds_.top, size.width, size.height}); }

    const std::string &Hint() const { return hint_; }
    void setHint(const std::string &hint);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool show);
    TCursor Cursor() const { return cursor_; }
    void setCursor(TCursor cursor);
    void setName(const std::string &name);
    // What assistive technology calls the element.
    const std::string &accessibleName() const { return accessibleName_; }
    void setAccessibleName(const std::string &name);

    // Whether Tab stops on the element.
    bool TabStop = false;

    // Anchors keep an element's distances to its parent's edges as designed.
    unsigned Anchors = akLeft | akTop;
    TRect designedRect;

    ControlPeer *controlPeer() const { return peer_.get(); }

    // The change notices of this element and of every element inside it
    // (changes.h). Adding an observer twice adds it once.
    void addObserver(TControlObserver *observer);
    void removeObserver(TControlObserver *observer);

    // From the peer: the pointer moved over the element, or a press and
    // release of the left button on it made a click.
    void mouseMove(TShiftState shift, int x, int y);
    void click();
    // From the peer: the left button went down over the element; a button
    // came up, the left one over the element (`overIt`) or not. A click is
    // a press and a release of the left button on the same element while
    // it is shown; any other release, or the press taken away (a box
    // opening, the pointer captured elsewhere), makes none.
    void leftPressed() { pressed_ = true; }
    void buttonReleased(bool overIt);
    void pressCancelled() { pressed_ = false; }

protected:
    // Made last in each element's constructor, when the element is whole.
    std::unique_ptr<ControlPeer> peer_;
    // Tells the observers of the element and of its parents, nearest first.
    void notifyChange(TChange change);

private:
    TWinControl *parent_;
    std::vector<TControlObserver *> observers_;
    bool pressed_ = false;
    bool visible_ = true;
    TRect bounds_;
    std::string hint_;
    bool showHint_ = false;
    TCursor cursor_ = TCursor::Default;
    std::string accessibleName_;
};

// An element that holds others: a window or a panel. Its children lie in
// creation order, the later above the earlier; when its client size
// changes the anchored ones keep their distances to its edges.
class TWinControl : public TControl {
public:
    explicit TWinControl(TWinControl *parent) : TControl(parent) {}
    ~TWinControl() override;

    const std::vector<TControl *> &Controls() const { return children_; }
    // The child of that name, at any depth; null when there is none.
    TControl *findChild(const std::string &name) const;

    // Client size the layout was designed for; anchors are measured from it.
    TSize designedClientSize;
    // From the peer, and from setBounds: the client area now has this size.
    void clientResized(TSize size);

private:
    friend class TControl;
    std::vector<TControl *> children_;
};
