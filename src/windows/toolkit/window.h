#pragma once
// A window of ours: a C++ object behind an HWND of one of the program's
// classes. The object is found from the window through the pointer stored
// at WM_NCCREATE; destroying the object destroys the window, and from then
// on its last messages go to the default handling.

#include <windows.h>

class Window {
public:
    Window() = default;
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    virtual ~Window();

    HWND hwnd() const { return hwnd_; }

protected:
    void create(DWORD exStyle, const wchar_t *className, const wchar_t *title, DWORD style, RECT place,
                HWND parent);
    // Each message of the window; the default handling unless overridden.
    // Whatever it calls in the program runs through dispatchEvent.
    virtual LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend void registerWindowClasses();
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

// The program's module, and its window classes, registered once.
HINSTANCE programInstance();
void registerWindowClasses();

extern const wchar_t formClassName[];
extern const wchar_t panelClassName[];
extern const wchar_t playerBarClassName[];
extern const wchar_t messageWindowClassName[];

// The window's own part of the program: any window of this thread.
bool isProgramWindow(HWND window);
