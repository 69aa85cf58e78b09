#pragma once
// The program's forms, as the shell needs them.

#include <windows.h>

#include <functional>

class TForm;

// One of the program's forms.
bool isFormWindow(HWND window);
// The window of a form; null for none.
HWND formWindow(const TForm *form);
// Tab and Shift+Tab move the focus between a form's focus stops; true when
// the message was such a key and has been handled.
bool handleTabKey(const MSG &message);

// The main window's messages that the program's desktop parts answer
// first (the media keys, the taskbar button): true when one was answered,
// with `result`. An empty handler answers none.
using MainWindowHandler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)>;
void setMainWindowHandler(MainWindowHandler handler);
