#include "project1.h"

#include "application.h"
#include "endsignals.h"
#include "form2.h"
#include "mpris.h"
#include "skin/form1.h"

#include <QApplication>
#include <QIcon>
#include <memory>

namespace {
// Also over an open box, which ends with the loop. Before the main window
// exists only a box can be open: the fatal error box, which ends start-up.
void endAsTheCloseBoxDoes()
{
    if (Form1)
        Form1->close();
    else if (QWidget *box = QApplication::activeModalWidget())
        box->close();
}
} // namespace

int Project1()
{
    QApplication::setApplicationVersion(QStringLiteral(LUMETRA_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mainicon.ico")));
    QApplication::setQuitOnLastWindowClosed(false);
    TApplication application;
    Application->Title = QStringLiteral("Lumetra");
    onEndSignal(&application, endAsTheCloseBoxDoes);
    try {
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    } catch (const std::exception &e) {
        // Whatever was made is gone already; no window was ever shown.
        application.DestroyForms();
        Form2 = nullptr;
        showFatalError(e);
        return 1;
    }
    // The desktop's media controls, once the session bus answers; gone
    // before the windows it watches.
    auto mediaControls = std::make_unique<MprisService>(*Form1);
    mediaControls->start();
    Application->Run();
    mediaControls.reset();
    application.DestroyForms();
    Form1 = nullptr;
    Form2 = nullptr;
    return 0;
}
