// One scripted session of the real program, start to end, for valgrind's
// memcheck: the main block itself (Project1) runs in a temporary CD folder
// with two short tracks, while a script inside its message loop chooses a
// track, gives every transport command, moves the pointer over the panel,
// switches to compact mode and back, opens and closes the info window, and
// finally closes the main window, so that the program ends as a user ends
// it and every teardown path runs.
//
// Exit code: the program's (0), or 3 when the window was never ready or an
// invariant of the main window broke along the way (printed).

#include "app/project1.h"
#include "linux/toolkit/widget.h"
#include "linux/media/gstdevice.h"
#include "playback/mediaplayer.h"
#include "skin/form1.h"
#include "support/invariants.h"
#include "support/usersession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

int failures = 0;

// Checks the invariants after an action, and that the action reached what
// it was meant to (`expected` in its description), so that the session
// really runs the code paths it names.
void step(ErrorBoxWatch &boxes, const QString &action, const char *expected = nullptr)
{
    QCoreApplication::processEvents();
    QStringList broken = brokenInvariants(&boxes);
    if (expected && !action.contains(QLatin1String(expected)))
        broken << QStringLiteral("the action did not reach %1").arg(QLatin1String(expected));
    std::printf("[session] %s%s\n", qPrintable(action), broken.isEmpty() ? "" : "  <- BROKEN");
    for (const QString &rule : broken)
        std::printf("[session]   %s\n", qPrintable(rule));
    failures += broken.isEmpty() ? 0 : 1;
    std::fflush(stdout);
}

// A box before the window is ready is the fatal error box of a failed
// start-up: read it and close it, and the program ends with code 1.
bool startUpFailed()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return false;
    std::printf("[session] start-up failed: %s\n", qPrintable(box->text()));
    ++failures;
    box->close();
    return true;
}

void script()
{
    // Under valgrind everything runs some twenty times slower.
    const bool ready = QTest::qWaitFor([] { return (Form1 && qtWidget(Form1)->isActiveWindow()) || startUpFailed(); }, 120000);
    if (!ready || !Form1 || !qtWidget(Form1)->isActiveWindow()) {
        if (!ready)
            std::printf("[session] the main window never became active\n");
        failures += ready ? 0 : 1;
        QCoreApplication::quit();
        return;
    }
    using Slot = UserSession::Slot;
    {
        ErrorBoxWatch boxes;
        UserSession user(7);
        step(boxes, user.travel(6));
        step(boxes, user.chooseTrack(0), "click entry 0");
        step(boxes, user.wait(300));
        step(boxes, user.clickSlot(Slot::PlayPause), "click on Image28"); // Pause
        step(boxes, user.clickSlot(Slot::PlayPause), "click on Image20"); // Play
        step(boxes, user.clickSlot(Slot::Stop), "click on Image22");
        step(boxes, user.clickSlot(Slot::PlayPause), "click on Image20");
        step(boxes, user.clickSlot(Slot::Previous), "click on Image18");
        step(boxes, user.clickSlot(Slot::Next), "click on Image24");
        step(boxes, user.wait(200));
        step(boxes, user.travel(12));
        step(boxes, user.switchMode(), "click on Image15");
        step(boxes, user.travel(6));
        step(boxes, user.clickSlot(Slot::Stop), "click on Image22");
        step(boxes, user.switchMode(), "click on Image26");
        step(boxes, user.openInfo(), "info window open");
        step(boxes, user.closeInfo(false), ": closed");
        step(boxes, user.openInfo(), "info window open");
        step(boxes, user.closeInfo(true), ": closed");
        // The second track (two seconds) plays to its end, so the end of
        // the stream is met too.
        step(boxes, user.chooseTrack(1), "click entry 1");
        step(boxes, user.wait(2500));
        step(boxes, user.travel(4));
    }
    std::printf("[session] closing the main window\n");
    std::fflush(stdout);
    qtWidget(Form1)->close();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir root;
    const QDir cd(root.path());
    cd.mkpath(QStringLiteral("player"));
    cd.mkpath(QStringLiteral("Lumetra"));
    const QString media = QStringLiteral(LUMETRA_FIXTURE_DIR "/");
    if (!QFile::copy(media + QStringLiteral("tone-1s.mp3"), cd.filePath(QStringLiteral("Lumetra/one.mp3")))
        || !QFile::copy(media + QStringLiteral("tone-2s.mp3"), cd.filePath(QStringLiteral("Lumetra/два.mp3")))) {
        std::printf("[session] test media missing in %s\n", LUMETRA_FIXTURE_DIR);
        return 3;
    }
    QDir::setCurrent(cd.filePath(QStringLiteral("player")));
    // Silent, in real time, on any machine.
    PipelineDevice::setAudioSink(QStringLiteral("fakesink sync=true"));
    // The first file loads GStreamer's plugins, which under valgrind can
    // take longer than the usual bound on opening a file.
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(30000));

    QTimer::singleShot(0, &script);
    const int code = Project1();
    QDir::setCurrent(root.path());
    std::printf("[session] the program ended with %d; %d broken steps\n", code, failures);
    return code != 0 ? code : failures != 0 ? 3 : 0;
}
