#pragma once
// The track list's control: a single-selection list whose click event is
// raised by every selection change made with the mouse or the navigation
// keys, and by its own search by typing.

#include "control.h"

#include <QElapsedTimer>
#include <QListWidget>

class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget *parent);

    TNotifyEvent OnClick;
    int ItemHeight() const { return itemHeight_; }
    void setItemHeight(int height);

    int Count() const { return count(); }
    // The selected entry, -1 when none is.
    int ItemIndex() const;
    void setItemIndex(int index);
    void Append(const QString &text);
    QString ItemText(int index) const;
    // Selects the entry and raises the click event, as the navigation keys
    // do; an index outside the list changes nothing.
    void Choose(int index);

    // Typed keys more than this far apart start a new search.
    static constexpr qint64 SearchResetMs = 500;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void click();
    bool searchByTyping(QKeyEvent *event);
    int itemHeight_ = 13;
    QString searchText_;
    QElapsedTimer lastTyped_;
};
