#pragma once
// What the child windows (the panel, the list, the player's bar) share:
// they follow their element's place, visibility and names, and the
// elements drawn on their parent's surface lie below them.

#include "widget.h"
#include "toolkit/peers.h"

#include <utility>

// Set on the widgets that are child windows.
extern const char *const childWindowProperty;
// An element drawn on its parent's surface goes below the parent's child
// windows.
void stackBelowChildWindows(QWidget &widget);

// The peer of `element` that a child window shows. `Widget`: the Qt widget
// it is, made from the arguments that follow the element; `Interface`:
// ControlPeer or a peer interface made on it.
template <class Widget, class Interface = ControlPeer>
class ChildWindowPeer : public Widget, public Interface {
public:
    void visibleChanged() override { this->setVisible(element_.Visible()); }
    void boundsChanged() override { placeWidget(*this, element_); }
    void hintChanged() override {}
    void lookChanged() override { this->update(); }
    void identityChanged() override { nameWidget(*this, element_); }

protected:
    template <class... WidgetArguments>
    explicit ChildWindowPeer(const TControl &element, WidgetArguments &&...widgetArguments)
        : Widget(std::forward<WidgetArguments>(widgetArguments)...), element_(element)
    {
        prepareQt();
        this->setProperty(childWindowProperty, true);
        placeWidget(*this, element_);
    }

private:
    const TControl &element_;
};
