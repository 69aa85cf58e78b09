#pragma once
// A child window holding other elements, filled with the system's
// button-highlight colour; keeps its anchored children in place when its
// size changes.

#include "control.h"

class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl *parent);
};
