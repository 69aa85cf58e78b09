#pragma once
// Change notices: how those who follow the window from outside it (the
// desktop's media controls, a screen reader's view, the taskbar) learn
// that an element's state changed, on any platform, without watching the
// toolkit's widgets.
//
// An observer is added to an element with TControl::addObserver() and hears
// of changes to that element and to every element inside it, at any depth:
// one observer on a form hears the whole window. It is told on the
// window's thread, after the change is made and the element's peer has
// been told, so reading the element there reads the new state. It must
// not add or remove elements from within the notice; it may add or remove
// observers. An element tells only real changes (setting what is already
// set tells nothing), and an observer is forgotten with removeObserver()
// or when the element goes (after its TChange::Destroyed notice).

class TControl;

enum class TChange {
    Visible,   // TControl::Visible(): the element's own flag (Showing() may change with a parent's)
    Bounds,    // TControl::BoundsRect(): its place or size in its parent
    Name,      // TControl::accessibleName()
    Caption,   // TLabel::Caption(), TForm::Caption()
    Value,     // TGauge::PercentDone(), and so what its bar shows
    Selection, // TListBox::ItemIndex(), whether the program or the user chose
    Items,     // TListBox's entries: one appended, or all cleared
    Blocked,   // on the main form: a message box opened over the program, or closed (TForm::boxOpen())
    Destroyed, // the element is going; only its TControl part is left to read
};

class TControlObserver {
public:
    virtual ~TControlObserver() = default;
    // `element` is the observed element or one inside it.
    virtual void controlChanged(TControl &element, TChange change) = 0;
};
