/*
 * Gives the container its peer as soon as it is built.
 */
#include "panel.h"

TPanel::TPanel(TWinControl *parent) : TWinControl(parent)
{
    peer_ = makePeer(*this);
}
