#pragma once
// A user at the running program's main window, acting only as a person
// can: pointer moves (QTest::mouseMove, delivered to the topmost visible
// element under the pointer), clicks routed through the window the same
// way, and keys to the focused track list. Used by the invariant test, the
// memcheck session and the soak run, so that all three drive the program
// alike. Needs the main window (Form1) shown, on the offscreen platform.

#include "support/panelplaces.h"

#include <QPoint>
#include <QRandomGenerator>
#include <QString>

class QWidget;

class UserSession {
public:
    explicit UserSession(quint32 seed = 1);

    using Slot = PanelSlot;

    // Chooses the entry by a click in the list when the list is in view,
    // else by the arrow keys when the list has the keyboard focus. Returns
    // what was done.
    QString chooseTrack(int index);
    // Moves onto the slot's hot zone, onto its highlight image and clicks
    // there. Returns the name of the element that took the click.
    QString clickSlot(Slot slot);
    // Moves onto the mode toggle, onto its highlight image, and clicks it.
    QString switchMode();
    // Clicks the display picture where it is in view; the info window opens.
    QString openInfo();
    // Closes the info window by a click on its text or by its close box.
    QString closeInfo(bool byCloseBox = false);
    // A path of `points` pointer positions over the control panel: the
    // slots, labels, bar, toggle, bare background and now and then outside.
    QString travel(int points);
    // Lets the program run (timer ticks, tracks playing on or ending).
    QString wait(int ms);

    // One action chosen at random among all the above, each with valid
    // arguments for the state the program is in.
    QString randomStep();

    bool compact() const;
    bool infoOpen() const;
    QRandomGenerator &random() { return random_; }

private:
    void moveTo(QPoint inForm1);
    void moveToPanel(QPoint inPanel);
    void clickAt(QPoint inForm1);
    QPoint panelToForm(QPoint inPanel) const;

    QRandomGenerator random_;
    QPoint pointer_{-1, -1};
};
