#pragma once
// What the main window asks of the program that holds it: to take the
// window's caption as the application's title, and to show the info
// window. The program hands its host to the window before the window
// loads, so the skin never calls into the program above it.

#include <string>

class TForm1Host {
public:
    virtual void setTitle(const std::string &title) = 0;
    virtual void showInfoWindow() = 0;

protected:
    ~TForm1Host() = default;
};
