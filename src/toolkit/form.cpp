/*
 * Implements top-level windows together with the state all of them share: the main form, the focus
 * observer and the message box counts. That state sits in function-local statics, made on first
 * use. Size and place changes all go through setBounds, so peers, observers and anchored children
 * follow.
 */
#include "form.h"

#include <algorithm>

namespace {
std::function<void(TForm *)> &focusObserver()
{
    static std::function<void(TForm *)> observer;
    return observer;
}
TForm *&mainForm()
{
    static TForm *form = nullptr;
    return form;
}

// `open` falls again as boxes close; `shown` only grows.
struct Boxes {
    int open = 0;
    int shown = 0;
};
Boxes &boxes()
{
    static Boxes counts;
    return counts;
}
} // namespace

TForm *TForm::MainForm()
{
    return mainForm();
}

void TForm::setMainForm(TForm *form)
{
    mainForm() = form;
}

TForm::TForm(TForm *owner) : TWinControl(nullptr), owner_(owner)
{
    // Runs before the peer exists, so only the flag changes and the window starts hidden.
    setVisible(false);
    peer_ = makePeer(*this);
}

TForm::~TForm()
{
    if (mainForm() == this)
        mainForm() = nullptr;
    // The elements go while the window still stands.
    while (!Controls().empty())
        delete Controls().back();
}

void TForm::setCaption(const std::string &caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    peer().captionChanged();
    notifyChange(TChange::Caption);
}

void TForm::setClientSize(TSize size)
{
    const TRect &now = BoundsRect();
    setBounds({now.left, now.top, size.width, size.height});
}

void TForm::setOuterHeight(int height)
{
    // With a frame of 28, an outer height of 300 leaves 272; one below 28 leaves 0.
    setClientSize({ClientSize().width, std::max(0, height - frameHeight())});
}

void TForm::moveFrameTo(TPoint topLeft)
{
    const TRect &now = BoundsRect();
    setBounds({topLeft.x, topLeft.y, now.width, now.height});
}

void TForm::Close()
{
    if (OnClose)
        OnClose();
    else
        Hide();
}

void TForm::focusMovedTo(TForm *form)
{
    if (focusObserver())
        focusObserver()(form);
}

void TForm::setFocusObserver(std::function<void(TForm *)> observer)
{
    focusObserver() = std::move(observer);
}

bool TForm::boxOpen()
{
    return boxes().open > 0;
}

int TForm::boxesShown()
{
    return boxes().shown;
}

void TForm::boxOpened()
{
    ++boxes().shown;
    // Only the step from 0 to 1 is told, so a box opened over another adds no notice.
    if (++boxes().open == 1 && MainForm())
        MainForm()->notifyChange(TChange::Blocked);
}

void TForm::boxClosed()
{
    if (boxes().open > 0 && --boxes().open == 0 && MainForm())
        MainForm()->notifyChange(TChange::Blocked);
}
