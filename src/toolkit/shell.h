#pragma once
// What the program asks of the platform's application shell: its message
// loop, its boxes, its one taskbar entry, the busy pointer. The platform
// library the program links defines these.

#include <string>

namespace shell {

// Runs the message loop until quit() is called.
void runLoop();
void quit();

// The taskbar entry's text: the application title.
void setTitle(const std::string &title);

// The error box: the text, the caption, the stop icon and one OK button.
// While it is open every window of the program is disabled; the pointer's
// capture, if an element holds it, is cancelled first. Returns when the
// user has closed it.
void showErrorBox(const std::string &text, const std::string &caption);
// The box shown when start-up fails: no owner window, modal for the whole
// program, caption "Application Error", the stop icon and one OK button.
void showFatalBox(const std::string &text);

// The busy pointer over the program's windows, on or off.
void setBusyPointer(bool busy);

} // namespace shell
