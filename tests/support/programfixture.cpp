/*
 * Sets up and tears down a program instance in a temporary folder, and offers helpers that read
 * its look and deal with its modal boxes. The constructor prepares the sink, folders and current
 * directory; start() then creates and shows the windows, so tracks can be added before it. The
 * listing and look helpers read through Form1 and need a started fixture. The box helpers share
 * one current watch, which the destructor also ends.
 */
#include "programfixture.h"
#include "linux/media/gstdevice.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

ProgramFixture::ProgramFixture()
{
    PipelineDevice::setAudioSink(QStringLiteral("fakesink sync=true"));
    QDir(root_.path()).mkpath(QStringLiteral("player"));
    QDir(root_.path()).mkpath(QStringLiteral("Lumetra"));
    previousDir_ = QDir::currentPath();
    QDir::setCurrent(playerDir());
}

ProgramFixture::~ProgramFixture()
{
    stopBoxWatch();
    application_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    // The body runs before root_ is destroyed, so the process has left the temporary folder by the
    // time it is removed.
    QDir::setCurrent(previousDir_);
}

QString ProgramFixture::addTrack(const QString &name, const QString &fixtureName)
{
    const QString target = trackDir() + QLatin1Char('/') + name;
    // QFile::copy() refuses to overwrite, so an earlier track of the same name must go first.
    QFile::remove(target);
    if (!QFile::copy(fixturePath(fixtureName), target))
        qFatal("cannot copy fixture %s", qPrintable(fixtureName));
    return target;
}

void ProgramFixture::removeTrackFolder()
{
    QDir(trackDir()).removeRecursively();
}

void ProgramFixture::start()
{
    application_ = std::make_unique<TApplication>();
    Application->setTitle("Lumetra");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->Show();
    widgetOf(Form1)->activateWindow();
    if (!QTest::qWaitForWindowActive(widgetOf(Form1)))
        qFatal("the main window did not become active");
}

QStringList listed()
{
    QStringList names;
    for (int i = 0; i < Form1->ListBox1->Count(); ++i)
        names << asQString(Form1->ListBox1->itemText(i));
    return names;
}

int lookBits()
{
    const std::pair<TImage *, int> bits[] = {{Form1->Image5, I5},   {Form1->Image29, I29},
                                             {Form1->Image19, I19}, {Form1->Image20, I20},
                                             {Form1->Image27, I27}, {Form1->Image28, I28}};
    int result = 0;
    // Image5 and Image19 alone give 1 | 4 = 5.
    for (auto [image, bit] : bits)
        if (isShown(image))
            result |= bit;
    return result;
}

namespace {
// Only one watch at a time: a watch left from an earlier case must not
// take the box that a later case waits for.
QPointer<ErrorBoxWatch> &currentWatch()
{
    // The pointer clears itself when the watch is deleted, so stopBoxWatch() may be called again
    // without harm.
    static QPointer<ErrorBoxWatch> watch;
    return watch;
}
} // namespace

void stopBoxWatch()
{
    delete currentWatch().data();
}

std::shared_ptr<BoxSeen> closeNextBox(int afterMs)
{
    stopBoxWatch();
    // Shared with the callback, so the holder stays valid whether the watch or the caller goes
    // first.
    auto seen = std::make_shared<BoxSeen>();
    auto *watch = new ErrorBoxWatch(
        [seen](const ErrorBoxWatch::Box &box) {
            seen->shown = true;
            seen->text = box.text;
            seen->caption = box.caption;
            seen->format = box.format;
            // One box only.
            if (ErrorBoxWatch *self = currentWatch()) {
                // Keeps poll() from restarting the timer once the callback returns; poll() still
                // closes the box.
                self->stop();
                // Deletion has to wait, because this lambda belongs to the watch and is still
                // running.
                self->deleteLater();
            }
        },
        afterMs);
    currentWatch() = watch;
    // No box within 10 s of the first look ends the watch too.
    QTimer::singleShot(afterMs + 10000, watch, &QObject::deleteLater);
    return seen;
}

QString shownText(const QString &text, Qt::TextFormat format)
{
    // Automatic text "<b>a</b>" comes back as "a", while the same text in plain format comes back
    // unchanged.
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
