// The player's button bar: never seen, reached from the keyboard. Left
// and Right move the focus mark over the shown buttons and on to btEject;
// Space presses the button under it.
#include "mediaplayer.h"

#include "mediadevice.h"
#include "toolkit/dispatch.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <array>

namespace {
// The buttons the bar draws, in order; btEject lies after them, unseen.
constexpr std::array shownButtons{TMPBtnType::btPlay, TMPBtnType::btPause, TMPBtnType::btStop};
} // namespace

void TMediaPlayer::Press(TMPBtnType button)
{
    bool doDefault = true;
    if (OnClick)
        OnClick(this, button, doDefault);
    if (!doDefault)
        return;
    switch (button) {
    case TMPBtnType::btPlay:
        Play();
        break;
    case TMPBtnType::btPause:
        Pause();
        break;
    case TMPBtnType::btStop:
        Stop();
        break;
    case TMPBtnType::btStep:
        Step();
        break;
    case TMPBtnType::btBack:
        Back();
        break;
    case TMPBtnType::btPrev:
        Rewind();
        break;
    case TMPBtnType::btNext:
        // A file is one track: the next one starts where it ends.
        checkOpen();
        still_.reset();
        device_->seekTo(device_->durationMs());
        break;
    case TMPBtnType::btRecord:
    case TMPBtnType::btEject:
        // A file records nothing and has no door to open.
        checkOpen();
        break;
    }
    if (OnPostClick)
        OnPostClick(this, button);
}

void TMediaPlayer::keyPressEvent(QKeyEvent *event)
{
    dispatchEvent([&] {
        switch (event->key()) {
        case Qt::Key_Left:
            if (focused_ == TMPBtnType::btEject)
                focused_ = TMPBtnType::btStop;
            else if (focused_ == TMPBtnType::btPause)
                focused_ = TMPBtnType::btPlay;
            else if (focused_ == TMPBtnType::btStop)
                focused_ = TMPBtnType::btPause;
            update();
            break;
        case Qt::Key_Right:
            if (focused_ == TMPBtnType::btPlay)
                focused_ = TMPBtnType::btPause;
            else if (focused_ == TMPBtnType::btPause)
                focused_ = TMPBtnType::btStop;
            else if (focused_ == TMPBtnType::btStop)
                focused_ = TMPBtnType::btEject;
            update();
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            break;
        case Qt::Key_Space:
            Press(focused_);
            break;
        default:
            event->ignore();
            return;
        }
        event->accept();
    });
}

void TMediaPlayer::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TMediaPlayer::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TMediaPlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int buttonWidth = width() / int(shownButtons.size());
    static const std::array<QString, 3> glyphs{QStringLiteral("\u25B6"), QStringLiteral("\u2016"),
                                               QStringLiteral("\u25A0")};
    for (size_t index = 0; index < shownButtons.size(); ++index) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = QRect(int(index) * buttonWidth, 0, buttonWidth, height());
        option.text = glyphs[index];
        option.state &= ~QStyle::State_HasFocus;
        if (hasFocus() && focused_ == shownButtons[index])
            option.state |= QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
}
