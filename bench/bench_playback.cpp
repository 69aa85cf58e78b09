// Prints what the player costs: activation over a large track folder, Open
// on a three-minute MP3, one progress tick while a track plays, and the CPU
// time of a minute's playback next to GStreamer's own command-line player
// playing the same file, both into the same real sound server (a private
// PulseAudio server with a null sink, started here), and their ratio.
//
// Usage: bench_playback [seconds of playback, default 60]

#include "app/application.h"
#include "linux/system/filenames.h"
#include "linux/toolkit/widget.h"
#include "app/form2.h"
#include "skin/form1.h"
#include "soundserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Returns the element at index size/2 after sorting, so an odd count gives the true middle (7
// runs: the 4th smallest) and an even count the upper of the two middle ones (200 ticks: the 101st
// smallest). The list must not be empty. It is taken by value, so the caller's order stays as
// measured.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock time of one call, so time spent blocked counts as well as time spent computing.
template <class F>
double timeMicroseconds(F &&body)
{
    QElapsedTimer clock;
    clock.start();
    body();
    return clock.nsecsElapsed() / 1000.0;
}

// User and system time together: 1 s 700000 us of user time and 0 s 500000 us of system time give
// 1 + 1.2 = 2.2 s.
double cpuSeconds(const rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// RUSAGE_SELF sums all threads of this process, so decoding on streaming threads is counted, while
// child processes are not.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

bool makeMp3(const QString &path, int seconds)
{
    // At 44100 samples a second a buffer of 4410 lasts a tenth of a second, hence ten buffers per
    // second: 180 s take 1800.
    const QStringList args{QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
                           QStringLiteral("num-buffers=%1").arg(seconds * 10),
                           QStringLiteral("samplesperbuffer=4410"), QStringLiteral("wave=ticks"),
                           QStringLiteral("!"), QStringLiteral("audio/x-raw,rate=44100,channels=2"),
                           QStringLiteral("!"), QStringLiteral("lamemp3enc"), QStringLiteral("bitrate=128"),
                           QStringLiteral("!"), QStringLiteral("xingmux"), QStringLiteral("!"),
                           QStringLiteral("filesink"), QStringLiteral("location=") + path};
    return QProcess::execute(QStringLiteral("gst-launch-1.0"), args) == 0;
}

// CPU seconds that gst-launch-1.0 spends playing `path` for `seconds`.
double referenceCpuSeconds(const QString &path, int seconds)
{
    QProcess player;
    player.start(QStringLiteral("gst-launch-1.0"),
                 {QStringLiteral("-q"), QStringLiteral("playbin"),
                  QStringLiteral("uri=file://") + QFileInfo(path).absoluteFilePath(),
                  QStringLiteral("audio-sink=autoaudiosink"), QStringLiteral("video-sink=fakesink")});
    player.waitForStarted();
    const pid_t pid = pid_t(player.processId());
    QThread::sleep(seconds);
    kill(pid, SIGINT);
    rusage usage{};
    int status = 0;
    // Reaping the child here yields the usage of this one process over its whole life, start-up
    // included. RUSAGE_CHILDREN would also add the earlier run that encoded the track.
    wait4(pid, &status, 0, &usage);
    player.waitForFinished(100);
    return cpuSeconds(usage);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before anything opens a sound stream: the player and gst-launch-1.0
    // both play into this server.
    PrivateSoundServer server;
    if (!server.running()) {
        std::fprintf(stderr, "pulseaudio could not start (scripts/setup.sh test installs it)\n");
        return 1;
    }
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which becomes 1 second here.
    const int playSeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("player"));
    QDir(root.path()).mkpath(QStringLiteral("Lumetra"));
    const QString tracks = root.path() + QStringLiteral("/Lumetra");
    // Kept outside the listed folder, so the listing stays at exactly 10000 names.
    const QString longTrack = root.path() + QStringLiteral("/three-minutes.mp3");
    if (!makeMp3(longTrack, 180)) {
        std::fprintf(stderr, "gst-launch-1.0 could not make the test track\n");
        return 1;
    }
    // Empty files are enough, since only their names are listed. Each temporary QFile closes its
    // file at the end of the statement, so descriptors do not pile up.
    for (int i = 0; i < 10000; ++i)
        QFile(tracks + QStringLiteral("/track %1.mp3").arg(i, 5, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
    QDir::setCurrent(root.path() + QStringLiteral("/player"));

    TApplication application;
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    Form1->Show();
    if (!QTest::qWaitForWindowActive(qtWidget(Form1))) {
        std::fprintf(stderr, "the main window did not become active\n");
        return 1;
    }

    // Activation over 10,000 names: the first run lists them all, later
    // runs find nothing new.
    std::vector<double> fill, again;
    for (int run = 0; run < 7; ++run) {
        // Without clearing, only the first run would have names to add. The second activation
        // follows at once and finds them all listed.
        Form1->ListBox1->Clear();
        fill.push_back(timeMicroseconds([] { Form1->FormActivate(Form1); }));
        again.push_back(timeMicroseconds([] { Form1->FormActivate(Form1); }));
    }
    std::printf("FormActivate, 10000 names, empty list:  median %.1f ms\n", median(fill) / 1000);
    std::printf("FormActivate, 10000 names, all listed:  median %.1f ms\n", median(again) / 1000);

    TMediaPlayer *player = Form1->MediaPlayer1;
    player->FileName = stdText(longTrack);
    std::vector<double> opens;
    for (int run = 0; run < 11; ++run)
        opens.push_back(timeMicroseconds([player] { player->Open(); }));
    std::printf("Open, 3-minute MP3:                     median %.1f ms\n", median(opens) / 1000);

    player->Play();
    QTest::qWait(500);
    std::vector<double> ticks;
    for (int run = 0; run < 200; ++run) {
        ticks.push_back(timeMicroseconds([] { Form1->Timer1Timer(Form1->Timer1); }));
        // Lets the event loop run between ticks, outside the timed part. The 200 ticks thus span
        // at least a second of playback.
        QTest::qWait(5);
    }
    std::printf("Timer1Timer while playing:              median %.1f us\n", median(ticks));

    player->Open();
    player->Play();
    // Read after Open and Play have returned, so the work they do before returning is left out.
    const double before = ownCpuSeconds();
    // Waits with the event loop running, so the window's own timers and events are part of the
    // cost; a plain sleep would hold them up.
    QTest::qWait(playSeconds * 1000);
    const double ours = ownCpuSeconds() - before;
    // Runs only after our own figure is taken, so the two measurements do not overlap.
    const double reference = referenceCpuSeconds(longTrack, playSeconds);
    // The ratio is ours over the reference: 1.5 s against 1.2 s prints 1.25, and above 1 the
    // player costs more. A reference of zero prints 0.00 instead of dividing by it.
    std::printf("CPU over %d s of playback into PulseAudio: lumetra %.2f s, gst-launch-1.0 playbin %.2f s,"
                " ratio %.2f\n",
                playSeconds, ours, reference, reference > 0 ? ours / reference : 0.0);
    return 0;
}
