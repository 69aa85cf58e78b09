/*
 * Keeps each element's state and passes changes on in a fixed order: the field is set, then the
 * peer is told, then the observers of the element and its parents. Setters return early on an
 * unchanged value where a repeat would be noise. Pointer input comes the other way, from the peer
 * through mouseMove and buttonReleased to the bound handlers. A container's resize moves its
 * anchored children through setBounds, which carries on into nested containers.
 */
#include "control.h"

#include "dispatch.h"

#include <algorithm>
#include <utility>

TControl::TControl(TWinControl *parent) : parent_(parent)
{
    if (parent_)
        parent_->children_.push_back(this);
}

TControl::~TControl()
{
    // Told while parent_ is still set, so observers on the parents hear it too.
    notifyChange(TChange::Destroyed);
    peer_.reset();
    if (parent_)
        std::erase(parent_->children_, this);
}

// Each child's destructor erases it from children_, which is what ends this loop.
TWinControl::~TWinControl()
{
    // Children go before their parent, the last made first.
    while (!children_.empty())
        delete children_.back();
}

void TControl::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (peer_)
        peer_->visibleChanged();
    notifyChange(TChange::Visible);
}

bool TControl::Showing() const
{
    for (const TControl *control = this; control; control = control->Parent())
        if (!control->Visible())
            return false;
    return true;
}

void TControl::setBounds(const TRect &rect)
{
    if (bounds_ == rect)
        return;
    // Taken before bounds_ is overwritten; a mere move leaves the children's layout alone.
    const bool resized = bounds_.size() != rect.size();
    bounds_ = rect;
    if (peer_)
        peer_->boundsChanged();
    notifyChange(TChange::Bounds);
    if (auto *container = dynamic_cast<TWinControl *>(this); resized && container)
        container->clientResized(rect.size());
}

void TControl::setHint(const std::string &hint)
{
    if (hint_ == hint)
        return;
    hint_ = hint;
    if (peer_)
        peer_->hintChanged();
}

void TControl::setShowHint(bool show)
{
    if (showHint_ == show)
        return;
    showHint_ = show;
    if (peer_)
        peer_->hintChanged();
}

void TControl::setCursor(TCursor cursor)
{
    if (cursor_ == cursor)
        return;
    cursor_ = cursor;
    if (peer_)
        peer_->hintChanged();
}

void TControl::setName(const std::string &name)
{
    Name = name;
    if (peer_)
        peer_->identityChanged();
}

void TControl::setAccessibleName(const std::string &name)
{
    // The peer is told even of an unchanged name, observers only of a real change.
    const bool changed = accessibleName_ != name;
    accessibleName_ = name;
    if (peer_)
        peer_->identityChanged();
    if (changed)
        notifyChange(TChange::Name);
}

void TControl::addObserver(TControlObserver *observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TControl::removeObserver(TControlObserver *observer)
{
    std::erase(observers_, observer);
}

void TControl::notifyChange(TChange change)
{
    for (TControl *control = this; control; control = control->parent_) {
        // An observer may remove itself or another while it is told.
        const std::vector<TControlObserver *> told = control->observers_;
        // Looping over the copy survives changes to observers_, and the lookup skips an observer
        // removed earlier in the round.
        for (TControlObserver *observer : told)
            if (std::find(control->observers_.begin(), control->observers_.end(), observer)
                != control->observers_.end())
                observer->controlChanged(*this, change);
    }
}

void TControl::mouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        dispatchEvent([&] { OnMouseMove(this, shift, x, y); });
}

void TControl::buttonReleased(bool overIt)
{
    // Read before pressed_ is cleared, which happens before the handler runs, so one press makes
    // at most one click.
    const bool makesClick = pressed_ && overIt && Visible();
    pressed_ = false;
    if (makesClick)
        click();
}

void TControl::click()
{
    if (OnClick)
        dispatchEvent([&] { OnClick(this); });
}

TControl *TWinControl::findChild(const std::string &name) const
{
    // Depth first: a child's whole subtree is searched before its next sibling, and the first
    // match wins among duplicate names.
    for (TControl *child : children_) {
        if (child->Name == name)
            return child;
        if (auto *container = dynamic_cast<TWinControl *>(child))
            if (TControl *found = container->findChild(name))
                return found;
    }
    return nullptr;
}

namespace {
// One axis of the anchor rule: returns the new start and length.
std::pair<int, int> anchorAxis(bool nearEdge, bool farEdge, int start, int length, int designedParent,
                               int parentNow)
{
    // With a designed parent of 200, start 150 and length 40, the far distance is 10. In a parent
    // of 260, both edges give length 100, the far edge alone gives start 210, and otherwise
    // nothing moves.
    const int farDistance = designedParent - (start + length);
    if (nearEdge && farEdge)
        return {start, parentNow - farDistance - start};
    if (farEdge)
        return {parentNow - farDistance - length, length};
    return {start, length};
}
} // namespace

void TWinControl::clientResized(TSize size)
{
    // Without a designed size there is nothing to measure distances from, so the children stay
    // put.
    if (designedClientSize.width <= 0 || designedClientSize.height <= 0)
        return;
    for (TControl *child : std::vector<TControl *>(children_)) {
        if (child->Anchors == (akLeft | akTop))
            continue;
        // Working from the designed rectangle, not the current one, keeps repeated resizes from
        // adding up errors.
        const TRect &rect = child->designedRect;
        const unsigned anchors = child->Anchors;
        const auto [x, w] = anchorAxis(anchors & akLeft, anchors & akRight, rect.left, rect.width,
                                       designedClientSize.width, size.width);
        const auto [y, h] = anchorAxis(anchors & akTop, anchors & akBottom, rect.top, rect.height,
                                       designedClientSize.height, size.height);
        child->setBounds({x, y, w, h});
    }
}
