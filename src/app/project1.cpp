/*
 * Builds both windows, runs the event loop with the optional services around it, and destroys the
 * windows before either return.
 */
#include "project1.h"

#include "application.h"
#include "form2.h"
#include "skin/form1.h"

int Project1(ProgramServices *services)
{
    TApplication application;
    Application->setTitle("Lumetra");
    try {
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    } catch (const std::exception &e) {
        // Whatever was made is gone already; no window was ever shown.
        application.destroyForms();
        // Cleared before the error is shown, so nothing running meanwhile finds a destroyed
        // window.
        Form1 = nullptr;
        Form2 = nullptr;
        showFatalError(e);
        return 1;
    }
    if (services)
        services->start(*Form1);
    Application->Run();
    // Must precede destroyForms(): start() was handed a reference to Form1.
    if (services)
        services->stop();
    application.destroyForms();
    Form1 = nullptr;
    Form2 = nullptr;
    return 0;
}
