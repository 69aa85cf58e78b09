// Soak run: thousands of random but valid user actions against the real
// program and player on a few short tracks, with the main window's
// invariants checked after every step and the resident memory printed as
// it goes. Memory must level off after the first steps (plugins, fonts and
// caches load once) and then stay flat however many actions follow.
//
//   bench_soak [SEED] [ACTIONS] [REPORT_EVERY]
//
// Defaults: seed 1, 3000 actions, a report every tenth of the run;
// SOAK_VERBOSE=1 prints every action. The
// exit code is 1 when an invariant broke (the last actions are printed, so
// the seed and step reproduce it), 2 when the tracks could not be made.

#include "support/invariants.h"
#include "linux/media/gstdevice.h"
#include "support/programfixture.h"
#include "support/usersession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>
#include <deque>
#include <malloc.h>

namespace {

// Resident memory of this process in KiB, from the kernel's own count.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Bytes the C heap hands out right now: unlike VmRSS it does not hide a
// slow leak behind pages the allocator keeps for reuse.
long heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// Short MP3s, made fresh by GStreamer's command-line tool: different
// lengths, a name in Cyrillic, a name wider than the track label, and one
// bare stream without a length header.
bool makeTracks(const QString &folder)
{
    const QString launch = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (launch.isEmpty()) {
        std::fprintf(stderr, "gst-launch-1.0 not found (package gstreamer1.0-tools)\n");
        return false;
    }
    struct Track {
        const char *name;
        int tenths;
        int frequency;
        bool header;
    };
    const Track tracks[] = {
        {"01 Тон.mp3", 10, 440, true},
        {"02 second tone.mp3", 20, 660, true},
        {"03 a track whose name is far wider than the label can show.mp3", 30, 880, true},
        {"04 bare frames.mp3", 15, 550, false},
    };
    for (const Track &track : tracks) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(track.name);
        QStringList args{QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
                         QStringLiteral("num-buffers=%1").arg(track.tenths),
                         QStringLiteral("samplesperbuffer=4410"), QStringLiteral("freq=%1").arg(track.frequency),
                         QStringLiteral("!"), QStringLiteral("audio/x-raw,rate=44100,channels=1"),
                         QStringLiteral("!"), QStringLiteral("lamemp3enc"), QStringLiteral("target=bitrate"),
                         QStringLiteral("bitrate=32"), QStringLiteral("cbr=true")};
        if (track.header)
            args << QStringLiteral("!") << QStringLiteral("xingmux");
        args << QStringLiteral("!") << QStringLiteral("filesink") << QStringLiteral("location=") + path;
        if (QProcess::execute(launch, args) != 0 || QFile(path).size() == 0) {
            std::fprintf(stderr, "could not make %s\n", track.name);
            return false;
        }
    }
    return true;
}

// The offscreen platform says so for every tooltip the hover shows and
// every switch of mode.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support raise()"))
        || message.contains(QLatin1String("does not support propagateSizeHints()")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void report(const char *when, long step, const QElapsedTimer &clock)
{
    std::printf("%-8s step %6ld  VmRSS %7ld KiB  heap in use %7ld KiB  %6.1f s\n", when, step,
                residentKiB(), heapInUseKiB(), clock.elapsed() / 1000.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList args = QCoreApplication::arguments();
    const quint32 seed = args.size() > 1 ? args.at(1).toUInt() : 1;
    const long actions = args.size() > 2 ? args.at(2).toLong() : 3000;
    const long every = args.size() > 3 ? args.at(3).toLong() : std::max(1L, actions / 10);
    if (actions <= 0 || every <= 0) {
        std::fprintf(stderr, "usage: %s [SEED] [ACTIONS] [REPORT_EVERY]\n", argv[0]);
        return 2;
    }

    ProgramFixture program;
    if (!makeTracks(program.trackDir()))
        return 2;
    // The bound on opening a file is not what this run measures: under a
    // memory profiler (heaptrack, valgrind) or on a busy machine the first
    // open, which loads GStreamer's plugins, must not fail the start.
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(20000));
    program.start();
    ErrorBoxWatch boxes;
    UserSession user(seed);
    std::printf("soak: seed %u, %ld actions, report every %ld\n", seed, actions, every);

    QElapsedTimer clock;
    clock.start();
    report("start", 0, clock);
    long firstReportRss = -1;
    long firstReportHeap = -1;
    std::deque<QString> recent;
    const bool verbose = qEnvironmentVariableIntValue("SOAK_VERBOSE") != 0;
    for (long step = 1; step <= actions; ++step) {
        const QString action = user.randomStep();
        QCoreApplication::processEvents();
        if (verbose)
            std::printf("%6ld %s\n", step, qPrintable(action));
        recent.push_back(action);
        if (recent.size() > 10)
            recent.pop_front();
        const QStringList broken = brokenInvariants(&boxes);
        if (!broken.isEmpty()) {
            std::printf("FAILED after step %ld (seed %u); the last actions:\n", step, seed);
            for (const QString &done : recent)
                std::printf("  %s\n", qPrintable(done));
            for (const QString &rule : broken)
                std::printf("  broken: %s\n", qPrintable(rule));
            return 1;
        }
        if (step % every == 0 || step == actions) {
            report(step == actions ? "end" : "", step, clock);
            if (firstReportRss < 0) {
                firstReportRss = residentKiB();
                firstReportHeap = heapInUseKiB();
            }
        }
    }

    // The first report is the baseline: by then every kind of action has
    // run and loaded what it loads once.
    const long laterSteps = actions - every;
    if (laterSteps > 0) {
        const double perThousand = 1000.0 / double(laterSteps);
        std::printf("growth after the first %ld steps: VmRSS %+ld KiB, heap in use %+ld KiB "
                    "(%+.1f and %+.1f KiB per 1000 actions)\n",
                    every, residentKiB() - firstReportRss, heapInUseKiB() - firstReportHeap,
                    (residentKiB() - firstReportRss) * perThousand, (heapInUseKiB() - firstReportHeap) * perThousand);
    }
    std::printf("all invariants held for %ld actions\n", actions);
    return 0;
}
