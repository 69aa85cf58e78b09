/*
 * Holds the process's single exception handler and hands it what dispatchEvent catches; with none
 * installed, the message goes to the log.
 */
#include "dispatch.h"

#include <QDebug>

namespace {
ExceptionHandler &installedHandler()
{
    static ExceptionHandler handler;
    return handler;
}
}

void setExceptionHandler(ExceptionHandler handler)
{
    installedHandler() = std::move(handler);
}

void handleEventException(const std::exception &e)
{
    if (installedHandler()) {
        installedHandler()(e);
        return;
    }
    qWarning("unhandled exception in an event handler: %s", e.what());
}
