#pragma once
// Every event handler of the program runs through dispatchEvent(), so that
// no exception ever crosses the toolkit's event loop or GLib code: an
// escaped exception ends the handler and goes to the installed handler
// (the application's error box).

#include <exception>
#include <functional>

using ExceptionHandler = std::function<void(const std::exception &)>;

void setExceptionHandler(ExceptionHandler handler);

template <class F>
void dispatchEvent(F &&body);

void handleEventException(const std::exception &e);

template <class F>
void dispatchEvent(F &&body)
{
    try {
        body();
    } catch (const std::exception &e) {
        handleEventException(e);
    }
}
