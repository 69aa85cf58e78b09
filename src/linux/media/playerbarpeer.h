#pragma once
// The player's button bar on Qt: three small buttons outside the window's
// client area, never seen, that take the keyboard focus after the list.

#include "playback/mediaplayer.h"

#include <QWidget>

class PlayerBarWidget : public QWidget, public ControlPeer {
    Q_OBJECT
public:
    PlayerBarWidget(TMediaPlayer &player, QWidget *parent);
    void visibleChanged() override { setVisible(player_.Visible()); }
    void boundsChanged() override;
    void hintChanged() override {}
    void lookChanged() override { update(); }
    void identityChanged() override { setObjectName(QString::fromStdString(player_.Name)); }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    TMediaPlayer &player_;
};
