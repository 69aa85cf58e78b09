/*
 * Looks for the desktop's bus once and keeps the answer.
 */
#include "sessionbus.h"

#include <QFileInfo>
#include <QtGlobal>

bool desktopSessionBus()
{
    static const bool known = [] {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
    }();
    return known;
}

void noAutolaunchedBus()
{
    // The check comes first: "disabled:" is not empty and would itself count as a bus.
    if (!desktopSessionBus())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
