#pragma once
// The track list: Qt's list widget. The entries chosen by the keys, the
// left button and the search by typing go to the element as selections
// made by the user.

#include "childwindow.h"
#include "toolkit/listbox.h"

#include <QListWidget>

class ListWidget : public ChildWindowPeer<QListWidget, ListBoxPeer> {
    Q_OBJECT
public:
    ListWidget(TListBox &list, QWidget *parent);
    TListBox &list() const { return list_; }

    void lookChanged() override { doItemsLayout(); }
    void itemAppended() override;
    void itemsCleared() override { clear(); }
    void itemIndexChanged() override;
    void setFocus() override { QWidget::setFocus(); }
    bool focused() const override { return hasFocus(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void choose(int index);
    bool searchByTyping(QKeyEvent *event);
    TListBox &list_;
};
