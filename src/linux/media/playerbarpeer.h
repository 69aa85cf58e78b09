#pragma once
// The player's button bar on Qt: three small buttons outside the window's
// client area, never seen, that take the keyboard focus after the list.

#include "linux/toolkit/childwindow.h"
#include "playback/mediaplayer.h"

#include <QWidget>

class PlayerBarWidget : public ChildWindowPeer<QWidget> {
    Q_OBJECT
public:
    PlayerBarWidget(TMediaPlayer &player, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    TMediaPlayer &player_;
};
