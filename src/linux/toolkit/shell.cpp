// The application shell on Qt: the loop, the boxes, the taskbar entry's
// title, the busy pointer.
#include "toolkit/shell.h"

#include "widget.h"
#include "linux/system/filenames.h"
#include "toolkit/form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

namespace shell {

void runLoop()
{
    QApplication::exec();
}

void quit()
{
    QCoreApplication::quit();
}

// The desktops Qt runs on list each window in their task bars by its own
// caption: the main window's is the title's text already.
void setTitle(const std::string &)
{
}

void showErrorBox(const std::string &text, const std::string &caption)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, qtText(caption), qtText(text), QMessageBox::Ok,
                    qtWidget(TForm::MainForm()));
    // Messages carry file names, which must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void showFatalBox(const std::string &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), qtText(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void setBusyPointer(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace shell
