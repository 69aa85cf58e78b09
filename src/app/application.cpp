#include "application.h"

#include "toolkit/accessibility.h"
#include "toolkit/dispatch.h"
#include "toolkit/exceptions.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindow>

TApplication *Application = nullptr;

TApplication::TApplication()
{
    Application = this;
    // The skin's fonts by their nearest faces with Cyrillic letters.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif"));
    installAccessibility();
    setExceptionHandler([this](const std::exception &e) { ShowException(e); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow *window) { onFocusWindowChanged(window); });
}

TApplication::~TApplication()
{
    DestroyForms();
    setExceptionHandler({});
    if (Application == this)
        Application = nullptr;
}

void TApplication::adopt(TForm *form)
{
    if (form->OnCreate)
        dispatchEvent([form] { form->OnCreate(form); });
    if (!mainForm_)
        mainForm_ = form;
    forms_.emplace_back(form);
}

int TApplication::Run()
{
    if (mainForm_) {
        mainForm_->show();
        // Without a window manager nothing else would give it the focus.
        mainForm_->raise();
        mainForm_->activateWindow();
    }
    return QApplication::exec();
}

void TApplication::DestroyForms()
{
    while (!forms_.empty()) {
        QPointer<TForm> form = forms_.back();
        forms_.pop_back();
        if (form) {
            form->hide();
            delete form.data();
        }
    }
    mainForm_ = nullptr;
}

TForm *TApplication::formOf(const QWindow *window) const
{
    for (const QPointer<TForm> &form : forms_)
        if (form && form->windowHandle() == window)
            return form;
    return nullptr;
}

// The main window's activation handler runs when the focus comes to it
// for the first time (a box that had it before does not count) or from
// one of the program's other forms (the info window), never from a
// message box of its own or from another program.
// The forms are told apart by identity, not by their windows: a box's
// window is gone by the time the focus comes back, and a form never shown
// has no window yet, and the two must not read as the same.
void TApplication::onFocusWindowChanged(QWindow *window)
{
    // The focus going to another program leaves our last form as it was.
    if (!window)
        return;
    const QPointer<TForm> previous = lastFocusForm_;
    lastFocusForm_ = formOf(window);
    if (!mainForm_ || lastFocusForm_ != mainForm_)
        return;
    const bool first = !mainFocusedYet_;
    mainFocusedYet_ = true;
    const bool fromOtherForm = previous && previous != mainForm_;
    if ((first || fromOtherForm) && mainForm_->OnActivate)
        dispatchEvent([this] { mainForm_->OnActivate(mainForm_); });
}

QString TApplication::ErrorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void TApplication::ShowException(const std::exception &e)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, Title, ErrorBoxText(exceptionMessage(e)),
                    QMessageBox::Ok, mainForm_);
    // Messages carry file names, which must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString fatalErrorText(const std::exception &e)
{
    const QString message = exceptionMessage(e);
    QString module;
    quintptr address = 0;
    if (auto *ours = dynamic_cast<const Exception *>(&e)) {
        module = ours->ModuleName();
        address = ours->ExceptAddr();
    }
    if (module.isEmpty())
        module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString period = (!message.isEmpty() && !message.endsWith(QLatin1Char('.')))
                               ? QStringLiteral(".") : QString();
    QString text = QStringLiteral("Exception %1 in module %2 at %3.\n%4%5\n")
                       .arg(exceptionClassName(e), module,
                            QStringLiteral("%1").arg(quint64(address) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper(),
                            message, period);
    return text.left(1023);
}

void showFatalError(const std::exception &e)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), fatalErrorText(e),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
