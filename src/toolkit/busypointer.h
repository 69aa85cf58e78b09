#pragma once
// The busy pointer over the program's windows from show() to the end of
// the holder's life; shown at most once.

#include "shell.h"

class BusyPointer {
public:
    BusyPointer() = default;
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
    ~BusyPointer()
    {
        if (shown_)
            shell::setBusyPointer(false);
    }
    void show()
    {
        if (shown_)
            return;
        shown_ = true;
        shell::setBusyPointer(true);
    }

private:
    bool shown_ = false;
};
