/*
 * Holds the one program-wide handler for exceptions escaping event handlers; until one is
 * installed, or after an empty one is set, they go to stderr.
 */
#include "dispatch.h"

#include <cstdio>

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
    std::fprintf(stderr, "unhandled exception in an event handler: %s\n", e.what());
}
