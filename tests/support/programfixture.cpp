#include "programfixture.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

ProgramFixture::ProgramFixture()
{
    TMediaPlayer::setAudioSink(QStringLiteral("fakesink sync=true"));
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
    QDir::setCurrent(previousDir_);
}

QString ProgramFixture::fixture(const QString &name)
{
    return QStringLiteral(LUMETRA_FIXTURE_DIR "/") + name;
}

QString ProgramFixture::addTrack(const QString &name, const QString &fixtureName)
{
    const QString target = trackDir() + QLatin1Char('/') + name;
    QFile::remove(target);
    if (!QFile::copy(fixture(fixtureName), target))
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
    Application->Title = QStringLiteral("Lumetra");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->show();
    Form1->activateWindow();
    if (!QTest::qWaitForWindowActive(Form1))
        qFatal("the main window did not become active");
}

namespace {
// Only one watch at a time: a watch left from an earlier case must not
// take the box that a later case waits for.
QPointer<QTimer> &currentWatch()
{
    static QPointer<QTimer> watch;
    return watch;
}
}

void stopBoxWatch()
{
    delete currentWatch().data();
}

std::shared_ptr<BoxSeen> closeNextBox(int afterMs)
{
    stopBoxWatch();
    auto seen = std::make_shared<BoxSeen>();
    auto *poll = new QTimer;
    currentWatch() = poll;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [seen, poll, left = 2000]() mutable {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            seen->shown = true;
            seen->text = box->text();
            seen->caption = box->windowTitle();
            seen->format = box->textFormat();
            box->close();
        }
        if (box || --left == 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->setSingleShot(false);
    QTimer::singleShot(afterMs, poll, qOverload<>(&QTimer::start));
    return seen;
}

QString shownText(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
