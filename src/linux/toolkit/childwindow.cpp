/*
 * Keeps elements drawn on a parent's surface beneath the child windows, which a widget property
 * marks.
 */
#include "childwindow.h"

const char *const childWindowProperty = "lumetraChildWindow";

void stackBelowChildWindows(QWidget &widget)
{
    if (!widget.parentWidget())
        return;
    for (QObject *sibling : widget.parentWidget()->children()) {
        auto *other = qobject_cast<QWidget *>(sibling);
        if (other && other != &widget && other->property(childWindowProperty).toBool()) {
            // Qt keeps sibling widgets in stacking order from the bottom up, so going below the
            // first child window found is going below them all.
            widget.stackUnder(other);
            return;
        }
    }
}
