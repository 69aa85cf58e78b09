#pragma once
// The application object: title, main window and its host, message loop,
// activation tracking and the exception handler with its error box.

#include "mainwindowhost.h"
#include "toolkit/form.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <type_traits>
#include <vector>

class QWindow;
class TForm1;

class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;

    QString Title;
    TForm *MainForm() const { return mainForm_; }

    // Makes a window into `reference`: the reference is set before the
    // window's contents load (the main window gets its host first); a
    // failure while loading destroys the window, resets the reference and
    // leaves through the caller.
    template <class T>
    void CreateForm(T *&reference);

    // Shows the main window and runs the loop until the main window closes.
    int Run();
    // Destroys the windows, last made first.
    void DestroyForms();

    // The error box for an exception that escaped a handler.
    void ShowException(const std::exception &e);
    static QString ErrorBoxText(const QString &message);

private:
    void adopt(TForm *form);
    void onFocusWindowChanged(QWindow *window);

    MainWindowHost mainWindowHost_;
    TForm *mainForm_ = nullptr;
    std::vector<QPointer<TForm>> forms_;
    TForm *formOf(const QWindow *window) const;

    // The program's form that held the focus last: none before the first
    // focus, and none while a window of the program that is no form (a
    // message box) holds it.
    QPointer<TForm> lastFocusForm_;
    bool mainFocusedYet_ = false;
};

extern TApplication *Application;

template <class T>
void TApplication::CreateForm(T *&reference)
{
    auto *form = new T();
    reference = form;
    if constexpr (std::is_same_v<T, TForm1>)
        form->setHost(&mainWindowHost_);
    try {
        form->LoadDefinition();
        form->Loaded();
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    adopt(form);
}

// The text of the box shown when start-up itself fails.
QString fatalErrorText(const std::exception &e);
// Shows that box with no owner window and waits for OK.
void showFatalError(const std::exception &e);
