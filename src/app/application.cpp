#include "application.h"

#include "form2.h"

#include "toolkit/dispatch.h"
#include "toolkit/exceptions.h"
#include "toolkit/shell.h"

#include <algorithm>

TApplication *Application = nullptr;

TApplication::TApplication()
{
    Application = this;
    setExceptionHandler([this](const std::exception &e) { ShowException(e); });
    TForm::setFocusObserver([this](TForm *form) { onFocusMovedTo(form); });
}

TApplication::~TApplication()
{
    destroyForms();
    TForm::setFocusObserver({});
    setExceptionHandler({});
    if (Application == this)
        Application = nullptr;
}

void TApplication::setTitle(const std::string &title)
{
    title_ = title;
    shell::setTitle(title_);
}

// The creation handler runs once the window is loaded; an error in it is
// shown and the creation goes on. The first window made is the main one,
// and closing it ends the program: it goes from the screen at once, and
// the loop returns.
void TApplication::adopt(TForm *form)
{
    if (form->OnCreate)
        dispatchEvent([form] { form->OnCreate(form); });
    if (!TForm::MainForm()) {
        TForm::setMainForm(form);
        form->OnClose = [form] {
            form->Hide();
            shell::quit();
        };
    }
}

void TApplication::Run()
{
    if (TForm *main = TForm::MainForm()) {
        main->Show();
        // Without a window manager nothing else would give it the focus.
        main->Activate();
    }
    shell::runLoop();
}

void TApplication::destroyForms()
{
    while (!forms_.empty()) {
        std::unique_ptr<TForm> form = std::move(forms_.back());
        forms_.pop_back();
        form->Hide();
        if (lastFocusForm_ == form.get())
            lastFocusForm_ = nullptr;
        form.reset();
    }
    TForm::setMainForm(nullptr);
}

// The main window's activation handler runs when the focus comes to it
// for the first time (a box that had it before does not count) or from
// one of the program's other forms (the info window), never from a
// message box of its own or from another program.
void TApplication::onFocusMovedTo(TForm *form)
{
    const bool ours = form && std::any_of(forms_.begin(), forms_.end(),
                                          [form](const auto &f) { return f.get() == form; });
    TForm *const previous = lastFocusForm_;
    lastFocusForm_ = ours ? form : nullptr;
    TForm *const main = TForm::MainForm();
    if (!main || lastFocusForm_ != main)
        return;
    const bool first = !mainFocusedYet_;
    mainFocusedYet_ = true;
    const bool fromOtherForm = previous && previous != main;
    if ((first || fromOtherForm) && main->OnActivate)
        dispatchEvent([main] { main->OnActivate(main); });
}

void TApplication::showInfoWindow()
{
    if (Form2)
        Form2->showInfo();
}

void TApplication::ShowException(const std::exception &e)
{
    struct OpenBox {
        OpenBox() { TForm::boxOpened(); }
        ~OpenBox() { TForm::boxClosed(); }
    } box;
    shell::showErrorBox(errorBoxText(exceptionMessage(e)), title_);
}

void showFatalError(const std::exception &e)
{
    shell::showFatalBox(fatalErrorText(e));
}
