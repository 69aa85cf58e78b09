// What one tick of the progress timer costs in the states the program
// spends its time in: after the start-up sound has ended with nothing
// chosen, while a track plays, halted in the middle of a track (Pause or
// Stop), and after a track has played to its end. Prints the median and the 90th percentile of each,
// and how many outcomes the player told its observers per tick (each one
// has the media controls read the window).
//
// Usage: bench_tick [TICKS, default 1000]
// SESSION_BUS=1 starts a private session bus (dbus-daemon, stopped by its
// pid) where the media controls serve, as on every desktop.

#include "app/application.h"
#include "linux/system/filenames.h"
#include "linux/toolkit/widget.h"
#include "app/form2.h"
#include "linux/shell/mpris.h"
#include "skin/form1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

bool makeMp3(const QString &path, int tenths)
{
    const QStringList args{QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
                           QStringLiteral("num-buffers=%1").arg(tenths),
                           QStringLiteral("samplesperbuffer=4410"), QStringLiteral("!"),
                           QStringLiteral("audio/x-raw,rate=44100,channels=2"), QStringLiteral("!"),
                           QStringLiteral("lamemp3enc"), QStringLiteral("!"), QStringLiteral("xingmux"),
                           QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path};
    return QProcess::execute(QStringLiteral("gst-launch-1.0"), args) == 0;
}

// Ticks the handler `count` times, letting the loop run in between as the
// timer would, and prints the median and the 90th percentile of the time
// each tick took, and the median of the CPU time the window's thread spent
// in it: on a busy machine the first also counts the moments the thread
// waited for a core or for a lock held by a streaming thread.
double threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Outcomes the player has told since the start.
int told = 0;

void measure(const char *what, int count)
{
    const int toldBefore = told;
    std::vector<double> micros;
    std::vector<double> cpuMicros;
    micros.reserve(size_t(count));
    cpuMicros.reserve(size_t(count));
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        const double cpu = threadCpuNs();
        clock.start();
        Form1->Timer1Timer(Form1->Timer1);
        micros.push_back(clock.nsecsElapsed() / 1000.0);
        cpuMicros.push_back((threadCpuNs() - cpu) / 1000.0);
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
    std::sort(micros.begin(), micros.end());
    std::sort(cpuMicros.begin(), cpuMicros.end());
    std::printf("Timer1Timer %-38s median %6.1f us, 90th percentile %6.1f us, CPU median %6.1f us, "
                "%.2f outcomes told per tick (%d ticks)\n",
                what, micros[micros.size() / 2], micros[micros.size() * 9 / 10], cpuMicros[cpuMicros.size() / 2],
                double(told - toldBefore) / count, count);
}

// Waits until the open file has played to its end.
bool waitForEnd(int seconds)
{
    QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired()) {
        if (Form1->MediaPlayer1->Mode() != TMPModes::mpPlaying)
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    QProcess bus;
    if (qEnvironmentVariableIntValue("SESSION_BUS")) {
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
        if (!bus.waitForStarted() || !bus.waitForReadyRead(10000)) {
            std::fprintf(stderr, "dbus-daemon could not start (scripts/setup.sh test installs dbus)\n");
            return 1;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    }

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("player"));
    QDir(root.path()).mkpath(QStringLiteral("Lumetra"));
    const QString longTrack = root.path() + QStringLiteral("/long.mp3");
    const QString shortTrack = root.path() + QStringLiteral("/short.mp3");
    if (!makeMp3(longTrack, 600) || !makeMp3(shortTrack, 5)) {
        std::fprintf(stderr, "gst-launch-1.0 could not make the test tracks\n");
        return 1;
    }
    QDir::setCurrent(root.path() + QStringLiteral("/player"));

    TApplication application;
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    Form1->Show();
    if (!QTest::qWaitForWindowActive(qtWidget(Form1)))
        std::fprintf(stderr, "the main window did not become active\n");
    TMediaPlayer *player = Form1->MediaPlayer1;
    player->observeOutcomes([] { ++told; });
    std::unique_ptr<MprisService> controls;
    if (bus.state() == QProcess::Running) {
        controls = std::make_unique<MprisService>(*Form1);
        controls->start();
        if (!QTest::qWaitFor([&] { return !controls->serviceName().isEmpty(); }, 10000))
            std::fprintf(stderr, "the media controls did not start serving\n");
        else
            std::printf("media controls serving as %s\n", qPrintable(controls->serviceName()));
    }

    if (!waitForEnd(10))
        std::fprintf(stderr, "the start-up sound did not end\n");
    measure("after the start-up sound, nothing chosen:", ticks);

    player->FileName = stdText(longTrack);
    player->Open();
    player->Play();
    QTest::qWait(300);
    measure("while a track plays:", ticks);
    player->Stop();
    measure("halted in the middle of a track:", ticks);

    player->FileName = stdText(shortTrack);
    player->Open();
    player->Play();
    if (!waitForEnd(10))
        std::fprintf(stderr, "the short track did not end\n");
    measure("after a track has played to its end:", ticks);
    controls.reset();
    if (bus.state() == QProcess::Running) {
        bus.terminate();
        bus.waitForFinished();
    }
    return 0;
}
