/*
 * Draws the player's buttons and turns Qt's keys and focus changes into calls on the TMediaPlayer.
 * The widget keeps no copy of the state: each paint asks the player which button has the focus,
 * and the player's answer to a key decides whether Qt counts it as handled. makePeer puts the
 * widget under the player's Qt parent.
 */
#include "playerbarpeer.h"

#include "toolkit/dispatch.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <array>

PlayerBarWidget::PlayerBarWidget(TMediaPlayer &player, QWidget *parent)
    : ChildWindowPeer(player, parent), player_(player)
{
    setFocusPolicy(Qt::StrongFocus);
}

void PlayerBarWidget::keyPressEvent(QKeyEvent *event)
{
    TKey key = TKey::Other;
    switch (event->key()) {
    case Qt::Key_Left: key = TKey::Left; break;
    case Qt::Key_Right: key = TKey::Right; break;
    case Qt::Key_Up: key = TKey::Up; break;
    case Qt::Key_Down: key = TKey::Down; break;
    case Qt::Key_Space: key = TKey::Space; break;
    default: break;
    }
    bool used = false;
    dispatchEvent([&] { used = player_.keyDown(key); });
    // A key the player leaves is ignored here, and Qt then offers it to the parent widget.
    event->setAccepted(used);
}

void PlayerBarWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    player_.focusChanged(true);
}

void PlayerBarWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    player_.focusChanged(false);
}

void PlayerBarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // In the order of ShownButtons, one glyph for each: an index of 3 would read past the array.
    static const std::array<QString, 3> glyphs{QStringLiteral("\u25B6"), QStringLiteral("\u2016"),
                                               QStringLiteral("\u25A0")};
    for (size_t index = 0; index < TMediaPlayer::ShownButtons.size(); ++index) {
        QStyleOptionButton option;
        option.initFrom(this);
        const TRect face = TMediaPlayer::buttonFace(index, {width(), height()});
        option.rect = QRect(face.left, face.top, face.width, face.height);
        option.text = glyphs[index];
        // initFrom copies the widget's own focus into the option, so without this each button
        // would be drawn focused.
        option.state &= ~QStyle::State_HasFocus;
        if (hasFocus() && player_.focusedButton() == TMediaPlayer::ShownButtons[index])
            option.state |= QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
}

std::unique_ptr<ControlPeer> makePeer(TMediaPlayer &player)
{
    return std::make_unique<PlayerBarWidget>(player, qtParentWidget(player));
}
