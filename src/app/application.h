#pragma once
// The application object: title, main window and its host, message loop,
// activation tracking and the exception handler with its error box.

#include "skin/form1host.h"
#include "toolkit/form.h"

#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class TForm1;

// It is also the main window's host: the window takes its caption as the
// title and shows the info window through it.
class TApplication final : public TForm1Host {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // The title labels the program's taskbar entry and captions its boxes.
    const std::string &Title() const { return title_; }
    void setTitle(const std::string &title) override;
    // Shows the info window (Form2).
    void showInfoWindow() override;

    // Makes a window into `reference`: the reference is set before the
    // window's contents load (the main window gets its host first); a
    // failure while loading destroys the window, resets the reference and
    // leaves through the caller.
    template <class T>
    void CreateForm(T *&reference);

    // Shows the main window and runs the loop until the main window closes.
    void Run();
    // Destroys the windows, last made first.
    void destroyForms();

    // The error box for an exception that escaped a handler.
    void ShowException(const std::exception &e);

private:
    void adopt(TForm *form);
    void onFocusMovedTo(TForm *form);

    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;

    // The program's form that held the focus last: none before the first
    // focus, and none while a window of the program that is no form (a
    // message box) holds it.
    TForm *lastFocusForm_ = nullptr;
    bool mainFocusedYet_ = false;
};

extern TApplication *Application;

template <class T>
void TApplication::CreateForm(T *&reference)
{
    auto form = std::make_unique<T>();
    reference = form.get();
    // Only the main window has a host (TForm2 has no setHost); it gets it before it loads.
    if constexpr (std::is_same_v<T, TForm1>)
        form->setHost(this);
    try {
        form->loadDefinition();
        form->Loaded();
    } catch (...) {
        reference = nullptr;
        throw;
    }
    adopt(form.get());
    forms_.push_back(std::move(form));
}

// Shows the box for a failed start-up with no owner window and waits for OK.
void showFatalError(const std::exception &e);
