/*
 * Gives the step language its phrases for mouse actions, each storing in `lastClick` the moment
 * right before its click; `pointer` and `lastClick` are held by reference and must outlive the
 * steps.
 */
#include "pointersteps.h"

#include "desktop.h"

using namespace MainWindowPlace;

void WindowPointer::pointAt(QPoint client) const
{
    moveTo(screenOf_(client));
}

std::chrono::steady_clock::time_point WindowPointer::clickAt(QPoint client) const
{
    pointAt(client);
    return click();
}

std::chrono::steady_clock::time_point WindowPointer::clickSlot(QPoint slot) const
{
    // Leaving the slot first makes the next move a real one even when the pointer already stood
    // there.
    pointAt(barePanel);
    pointAt(slot);
    return clickAt(slot + QPoint(1, 0));
}

void addPointerSteps(StepLanguage &steps, const WindowPointer &pointer,
                     std::chrono::steady_clock::time_point &lastClick)
{
    steps.add(QStringLiteral("choose"),
              [&](const StepArgument &entry) { lastClick = pointer.clickAt(listEntry(entry.number())); });
    const std::pair<const char *, QPoint> glyphs[] = {{"play", playPauseSlot}, {"pause", playPauseSlot},
                                                      {"stop", stopSlot},      {"previous", previousSlot},
                                                      {"next", nextSlot}};
    // `slot` is copied, as the table ends with this function.
    for (const auto &[phrase, slot] : glyphs)
        steps.add(QLatin1String(phrase), [&pointer, &lastClick, slot] { lastClick = pointer.clickSlot(slot); });
}
