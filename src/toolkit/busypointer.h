#pragma once
// The busy pointer over the program's windows from show() to the end of
// the holder's life; shown at most once.

#include <QApplication>

class BusyPointer {
public:
    BusyPointer() = default;
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
    ~BusyPointer()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    void show()
    {
        if (shown_)
            return;
        shown_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

private:
    bool shown_ = false;
};
