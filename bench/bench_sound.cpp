// Prints how soon a click is heard: the time from the click (the handler
// called as the window calls it) to the first sound of the track in a
// recording of a real sound server (a private PulseAudio server with a
// null sink), for a choice in the list, Play after Pause, and Play after
// Stop after the track stood stopped 0.5, 3 and 10 s, Next after Stop and
// Previous after Pause; median and maximum of several runs.
//
// Usage: bench_sound [runs, default 5]
// BENCH_LOAD=N runs N busy processes alongside (stopped by their pids),
// as a machine busy with other work.

#include "app/application.h"
#include "linux/toolkit/widget.h"
#include "app/form2.h"
#include "recording.h"
#include "skin/form1.h"
#include "soundserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

bool makeTrack(const QString &path)
{
    // Ten seconds of one steady tone: every moment of it is loud.
    return QProcess::execute(QStringLiteral("gst-launch-1.0"),
                             {"-q", "audiotestsrc", "num-buffers=100", "samplesperbuffer=4410", "freq=440", "!",
                              "audio/x-raw,rate=44100,channels=1", "!", "lamemp3enc", "!", "xingmux", "!",
                              "filesink", "location=" + path})
           == 0;
}

void chooseTrack()
{
    Form1->ListBox1->setItemIndex(0);
    Form1->ListBox1Click(Form1->ListBox1);
}

// Calls `click` and returns the seconds until the recording hears sound
// that was not there right before (0: at once, within the recording's
// 20 ms grain), or NaN when nothing is heard within 15 s.
double heardAfter(const SoundRecording &recording, const std::function<void()> &click)
{
    const SteadyTime before = steady_clock::now();
    click();
    QTest::qWait(200);
    const SteadyTime deadline = steady_clock::now() + 15s;
    std::optional<SteadyTime> heard;
    while (!(heard = recording.firstSoundAfter(before)) && steady_clock::now() < deadline)
        QTest::qWait(20);
    return heard ? std::max(0.0, duration<double>(*heard - before).count()) : std::nan("");
}

void report(const char *what, std::vector<double> delays)
{
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        for (double delay : delays)
            std::printf("  %.3f", delay);
        std::printf("\n");
    }
    if (std::any_of(delays.begin(), delays.end(), [](double delay) { return std::isnan(delay); })) {
        std::printf("%-34s not heard within 15 s in some runs\n", what);
        return;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("%-34s median %.3f s, max %.3f s (%zu runs)\n", what, delays[delays.size() / 2], delays.back(),
                delays.size());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrivateSoundServer server;
    if (!server.running()) {
        std::fprintf(stderr, "pulseaudio could not start (scripts/setup.sh test installs it)\n");
        return 1;
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // Busy processes of their own, ended with the benchmark.
    std::vector<std::unique_ptr<QProcess>> load;
    for (int i = 0; i < qEnvironmentVariableIntValue("BENCH_LOAD"); ++i) {
        load.push_back(std::make_unique<QProcess>());
        load.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    if (!load.empty())
        std::printf("with %zu busy processes alongside\n", load.size());
    SoundRecording recording;
    if (!recording.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(recording.error()));
        return 1;
    }

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("player"));
    QDir(root.path()).mkpath(QStringLiteral("Lumetra"));
    if (!makeTrack(root.path() + QStringLiteral("/Lumetra/Тон.mp3"))) {
        std::fprintf(stderr, "gst-launch-1.0 could not make the test track\n");
        return 1;
    }
    QDir::setCurrent(root.path() + QStringLiteral("/player"));
    TApplication application;
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    Form1->Show();
    if (!QTest::qWaitForWindowActive(qtWidget(Form1))) {
        std::fprintf(stderr, "the main window did not become active\n");
        return 1;
    }
    // Let the start-up sound end.
    QTest::qWait(3000);
    Form1->MediaPlayer1->Stop();
    QTest::qWait(500);

    std::vector<double> choice, afterPause;
    for (int run = 0; run < runs; ++run) {
        choice.push_back(heardAfter(recording, chooseTrack));
        QTest::qWait(800);
        Form1->Image28Click(Form1->Image28);
        QTest::qWait(1000);
        afterPause.push_back(heardAfter(recording, [] { Form1->Image20Click(Form1->Image20); }));
        QTest::qWait(500);
        Form1->Image22Click(Form1->Image22);
        QTest::qWait(500);
    }
    report("a choice in the list", choice);
    report("Play after Pause (1 s)", afterPause);
    for (const double stopped : {0.5, 3.0, 10.0}) {
        std::vector<double> delays;
        for (int run = 0; run < runs; ++run) {
            chooseTrack();
            QTest::qWait(500);
            Form1->Image22Click(Form1->Image22);
            QTest::qWait(int(stopped * 1000));
            delays.push_back(heardAfter(recording, [] { Form1->Image20Click(Form1->Image20); }));
            QTest::qWait(500);
            Form1->Image22Click(Form1->Image22);
            QTest::qWait(300);
        }
        report(qPrintable(QStringLiteral("Play after Stop (%1 s stopped)").arg(stopped)), delays);
    }
    // The Next and Previous glyphs start the track again from where the
    // slot shows silence.
    std::vector<double> next, previous;
    for (int run = 0; run < runs; ++run) {
        chooseTrack();
        QTest::qWait(500);
        Form1->Image22Click(Form1->Image22);
        QTest::qWait(1000);
        next.push_back(heardAfter(recording, [] { Form1->Image24Click(Form1->Image24); }));
        QTest::qWait(500);
        Form1->Image28Click(Form1->Image28);
        QTest::qWait(1000);
        previous.push_back(heardAfter(recording, [] { Form1->Image18Click(Form1->Image18); }));
        QTest::qWait(500);
        Form1->Image22Click(Form1->Image22);
        QTest::qWait(300);
    }
    report("Next after Stop (1 s)", next);
    report("Previous after Pause (1 s)", previous);
    for (const auto &busy : load) {
        busy->kill();
        busy->waitForFinished();
    }
    return 0;
}
