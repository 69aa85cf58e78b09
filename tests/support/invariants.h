#pragma once
// What must hold in the main window after any user action, whatever came
// before: one checker for the Qt tests and the soak benchmark alike.
//
//  - exactly one display picture is shown (Image5 bright or Image29 dimmed);
//  - exactly one mode toggle hot zone is shown (Image13 in full mode,
//    Image25 in compact mode);
//  - Gauge1's Progress lies within MinValue..MaxValue, which stay 0..100;
//  - no error box is open, and none was shown since the last check.
//
// Each broken rule comes back as one line of text, so a caller can print
// what went wrong after which action; an empty list means all hold.

#include "support/boxwatch.h"

#include <QString>
#include <QStringList>

// The invariants of the main window (Form1) as it is now. With a watch,
// every box it saw since the last call counts as broken too: no action of
// a well-formed session on good tracks should raise one.
QStringList brokenInvariants(ErrorBoxWatch *boxes = nullptr);
