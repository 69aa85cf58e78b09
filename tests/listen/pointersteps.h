#pragma once
// The main window under a person's pointer, and the steps of a session
// (support/steps.h) that a person takes with it.

#include "support/steps.h"

#include <QPoint>
#include <chrono>
#include <functional>

// Places of the main window's client area as designed (desktop.h's
// MainWindowPlace), pointed at on the screen.
class WindowPointer {
public:
    // `screenOf` gives the screen place of a place of the client area.
    explicit WindowPointer(std::function<QPoint(QPoint)> screenOf) : screenOf_(std::move(screenOf)) {}
    void pointAt(QPoint client) const;
    // Points there and clicks; returns the moment right before the click.
    std::chrono::steady_clock::time_point clickAt(QPoint client) const;
    // As a person does it: onto the bare panel, which puts every glyph out,
    // then onto the slot, which lights its glyph, then a click there.
    std::chrono::steady_clock::time_point clickSlot(QPoint slot) const;

private:
    std::function<QPoint(QPoint)> screenOf_;
};

// choose N (a click on entry N of the list); play, pause, stop, previous,
// next (a click on the panel's glyph). Each sets `lastClick` to the moment
// of its click.
void addPointerSteps(StepLanguage &steps, const WindowPointer &pointer,
                     std::chrono::steady_clock::time_point &lastClick);
