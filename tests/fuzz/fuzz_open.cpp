// libFuzzer harness for the player's open path. Each input is written as
// it is to a file named .mp3; the player opens it, plays it, is asked
// where it stands until the file has played out, stops, plays it again
// from the start and stops. An open that fails raises EMCIDeviceError,
// which is an answer, not a fault.
//
// The player runs as in the program: a QApplication on the offscreen
// platform, one TMediaPlayer, GStreamer behind it. The audio sink is a
// fakesink that does not wait for the clock, so playing a file takes as
// long as decoding it, and every step of an input is bounded: no sleeps.

#include "linux/media/gstdevice.h"
#include "linux/system/filenames.h"
#include "playback/mediaplayer.h"
#include "toolkit/exceptions.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Questions asked while a file plays, at most.
constexpr int32_t maxQueries = 2000;

// GStreamer and Qt carry no coverage instrumentation, so libFuzzer sees
// only our own branches. What the media layer made of an input (error
// codes, length, how far it played) is fed back as extra features, so
// that inputs which reach new outcomes are kept in the corpus.
constexpr size_t outcomeSlots = 4096;
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t outcomeCounters[outcomeSlots];

void noteOutcome(uint32_t step, uint32_t value)
{
    uint32_t hash = step * 0x9E3779B1u ^ value;
    hash ^= hash >> 15;
    hash *= 0x85EBCA77u;
    hash ^= hash >> 13;
    outcomeCounters[hash % outcomeSlots] = 1;
}

// Lengths and positions by order of magnitude: 0, 1, 2-3, 4-7 ms...
uint32_t magnitude(int32_t milliseconds)
{
    return milliseconds <= 0 ? 0 : 32 - uint32_t(__builtin_clz(uint32_t(milliseconds)));
}

struct Harness {
    QTemporaryDir folder;
    QString path;
    TMediaPlayer *player = nullptr;
};
Harness *harness = nullptr;

void removeFolder()
{
    if (harness)
        harness->folder.remove();
}

[[noreturn]] void broken(const char *what, int32_t value)
{
    std::fprintf(stderr, "fuzz_open: %s (%d)\n", what, value);
    std::abort();
}

// Position and Length never go below zero, and Position never raises.
int32_t checkedPosition(TMediaPlayer &player)
{
    const int32_t position = player.Position();
    if (position < 0)
        broken("negative position", position);
    return position;
}

int32_t checkedLength(TMediaPlayer &player)
{
    const int32_t length = player.Length();
    if (length < 0)
        broken("negative length", length);
    return length;
}

// A critical message of GLib or GStreamer (a pipeline disposed while it
// still plays, a reference count gone wrong) is a fault like a crash:
// abort, so that libFuzzer keeps the input and prints the stack.
void logHandler(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer data)
{
    g_log_default_handler(domain, level, message, data);
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt gets an argument list of its own: libFuzzer's flags stay untouched.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_log_set_default_handler(logHandler, nullptr);
    new QApplication(qtArgc, qtArgv);

    PipelineDevice::setAudioSink(QStringLiteral("fakesink sync=false"));
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(500));

    harness = new Harness;
    if (!harness->folder.isValid()) {
        std::fprintf(stderr, "fuzz_open: no temporary folder\n");
        std::exit(1);
    }
    harness->path = harness->folder.filePath(QStringLiteral("input.mp3"));
    harness->player = new TMediaPlayer(nullptr);
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(harness->path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            std::fprintf(stderr, "fuzz_open: cannot write %s\n", qPrintable(harness->path));
            std::abort();
        }
    }

    TMediaPlayer &player = *harness->player;
    player.FileName = stdText(harness->path);
    try {
        player.Open();
    } catch (const EMCIDeviceError &) {
        noteOutcome(1, uint32_t(player.Error()));
        return 0;
    }
    noteOutcome(2, uint32_t(player.Error()));
    noteOutcome(3, magnitude(player.stepSizeForTests()) << 1 | (player.hasVideoForTests() ? 1 : 0));

    try {
        noteOutcome(4, magnitude(checkedLength(player)));
        player.Play();
        noteOutcome(5, uint32_t(player.Error()));
        // Asked where it stands until it stops by itself (its end, or an
        // error while playing): a small file decodes in a few milliseconds.
        // The number of questions bounds the input's time, not a clock.
        int32_t queries = 0;
        for (; queries < maxQueries && player.Mode() == TMPModes::mpPlaying; ++queries) {
            checkedPosition(player);
            std::this_thread::yield();
        }
        noteOutcome(6, queries < maxQueries ? 1 : 0);
        noteOutcome(7, uint32_t(player.Error()));
        noteOutcome(8, magnitude(checkedPosition(player)));
        noteOutcome(10, magnitude(checkedLength(player)));
        player.Stop();
        noteOutcome(11, uint32_t(player.Error()));
        checkedPosition(player);
        // Played to its end, a file rewinds on the next Play.
        player.Play();
        noteOutcome(12, uint32_t(player.Error()) << 4 | uint32_t(player.Mode()));
        checkedPosition(player);
        player.Stop();
    } catch (const EMCIDeviceError &) {
        noteOutcome(13, uint32_t(player.Error()));
    }
    player.Close();
    return 0;
}
