// The MCI device on real files, under Windows or Wine: what the player
// relies on, from opening a file to standing at its end.
//
//   devicecheck.exe MEDIA_FOLDER
//
// MEDIA_FOLDER holds the test media made at build time (tests/fixtures:
// tone-2s.mp3, tone-3s.mp3, tone-1500ms.wav). The odd files (a text named
// .mp3, a Cyrillic name) are made in a temporary folder of the check's
// own. MCI opens nothing without a sound output, so the system needs one.
// Prints each check and its figures; exits 1 when one failed.

#include "windows/media/mcidevice.h"
#include "windows/system/text.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Thrown by the expect functions and caught in wmain. It ends the check that threw it, and the
// remaining checks still run.
struct Failure {
    std::string what;
};

void expect(bool holds, const std::string &what)
{
    if (!holds)
        throw Failure{what};
}

// Both bounds are inclusive. The figures are 64-bit, so sums of positions and elapsed times fit
// without a cast.
void expectBetween(int64_t value, int64_t low, int64_t high, const std::string &what)
{
    expect(value >= low && value <= high, what + ": " + std::to_string(value) + ", expected " + std::to_string(low)
                                              + " to " + std::to_string(high));
}

int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits as the program does, its message loop running, until `done` or
// the limit; true when done.
bool runLoopUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    // `done` is asked before the limit is looked at, so a condition that already holds counts even
    // when the time is up.
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        // Returns on a new message or after 10 ms, whichever comes first, so `done` is asked again
        // at short intervals even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        // Empties the whole queue, because the wait above wakes for newly arrived input and not
        // for messages already seen and left lying.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

void runLoopFor(std::chrono::milliseconds duration)
{
    // The condition never holds, so the limit alone ends it. Unlike a plain Sleep this keeps
    // messages flowing while the device plays.
    runLoopUntil([] { return false; }, duration);
}

// The check's own files, made in its temporary folder.
const wchar_t cyrillicName[] = L"Пісня про вітер.mp3"; // a copy of tone-2s.mp3
const wchar_t textName[] = L"not-a-sound.mp3";

// Paths are joined as wide strings and narrowed last, as the device takes a std::string. The
// Cyrillic name has to survive that conversion.
struct Media {
    std::wstring folder;  // the build's test media
    std::wstring scratch; // the check's own files
    std::string at(const std::wstring &name) const { return narrow(folder + L"\\" + name); }
    std::string mine(const std::wstring &name) const { return narrow(scratch + L"\\" + name); }
};

// An MP3's frames (MPEG-1 layer III, 1152 samples each), from its
// Xing/Info header, as milliseconds: MCI may count the encoder's delay and
// padding in a file's length.
int32_t framesLengthMs(const std::string &path)
{
    std::ifstream file(widen(path).c_str(), std::ios::binary);
    // Filled with zeros, so a file shorter than 512 bytes still gives defined values.
    std::string head(512, '\0');
    file.read(head.data(), std::streamsize(head.size()));
    // Goes through uint8_t because char may be signed: a byte 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the shifts below.
    const auto byte = [&head](std::size_t at) { return uint32_t(uint8_t(head[at])); };
    std::size_t tag = head.find("Xing");
    if (tag == std::string::npos)
        tag = head.find("Info");
    // After the four letters come four bytes of flags, highest first. The lowest bit of the last
    // one, at tag + 7, says that a frame count follows at tag + 8.
    expect(tag != std::string::npos && (byte(tag + 7) & 1), path + " has no frame count");
    // The count is stored with its highest byte first. Bytes 00 00 00 4E are 78 frames, which at
    // 44100 Hz make 78 * 1152 * 1000 / 44100 = 2037 ms.
    const uint32_t frames = byte(tag + 8) << 24 | byte(tag + 9) << 16 | byte(tag + 10) << 8 | byte(tag + 11);
    const uint32_t rates[] = {44100, 48000, 32000};
    // The rate index sits in bits 2 and 3 of the third header byte, so the file has to begin with
    // a frame header and not with a tag. The product is 64-bit because 32 bits would overflow from
    // 3729 frames on, about a minute and a half of sound.
    return int32_t(uint64_t(frames) * 1152 * 1000 / rates[(byte(2) >> 2) & 3]);
}

void openFile(MciDevice &device, const std::string &path)
{
    // Passes an empty callback: these checks do not care whether the open takes long.
    if (!device.open(path, {}))
        throw Failure{path + " does not open: " + device.lastError().text};
}

// The length, position and state of a file that stands where it was opened.
void expectStandingAtStart(MciDevice &device, int32_t shortestMs, int32_t longestMs)
{
    // Allows 3 ms on either side. For a WAV of 1500 ms that is 1497 to 1503; an MP3 may also reach
    // up to the length of all its frames.
    expectBetween(device.durationMs(), shortestMs - 3, longestMs + 3, "length");
    expect(device.positionMs() == 0, "position after open: " + std::to_string(device.positionMs()));
    expect(device.state() == MediaState::Stopped && device.isSettled(), "stopped and settled after open");
    expect(device.lastError().code == 0, "no error after open: " + device.lastError().text);
}

void checkOpening(const Media &media)
{
    const int32_t toneMp3Ms = framesLengthMs(media.at(L"tone-2s.mp3"));
    // The Cyrillic copy has the same limits as its original. The limits of the rows that must fail
    // are never read.
    const struct {
        std::string path;
        bool opens;
        int32_t shortestMs, longestMs;
    } cases[] = {
        {media.at(L"tone-2s.mp3"), true, 2000, toneMp3Ms},
        {media.at(L"tone-1500ms.wav"), true, 1500, 1500},
        {media.mine(cyrillicName), true, 2000, toneMp3Ms},
        {media.mine(textName), false, 0, 0},
        {media.mine(L"missing.mp3"), false, 0, 0},
    };
    for (const auto &test : cases) {
        // A new device for each case, so no error or open file carries over from the one before.
        MciDevice device;
        int waits = 0;
        const Clock::time_point start = Clock::now();
        const bool opened = device.open(test.path, [&waits] { ++waits; });
        std::printf("  %s: %s in %lld ms, length %d ms, %d picture streams %s\n", test.path.c_str(),
                    opened ? "opened" : "failed", (long long)msSince(start), device.knownDurationMs(),
                    device.videoStreams(), device.lastError().text.c_str());
        expect(opened == test.opens, test.path + (test.opens ? " opens" : " fails to open"));
        expect(waits == 0, "no long wait for a local file");
        if (opened) {
            expectStandingAtStart(device, test.shortestMs, test.longestMs);
            continue;
        }
        expect(device.lastError().code != 0 && !device.lastError().text.empty(), "the reason of the failure");
        // Called for its effect, not its result: asking a device that holds nothing must not clear
        // the error.
        device.positionMs();
        expect(device.lastError().code != 0 && !device.isSettled(), "nothing held after a failed open");
    }
}

// A play goes on from where the file stands, and reads as going on.
void expectPlayingFrom(MciDevice &device, int32_t fromMs, const std::string &what)
{
    // Taken before play, so the elapsed time includes the call itself. The file needs more than
    // 400 ms left, or it ends before the last check.
    const Clock::time_point start = Clock::now();
    device.play();
    const int64_t callMs = msSince(start);
    expect(callMs < 250, what + ": play returns at once, not after " + std::to_string(callMs) + " ms");
    expect(device.lastError().code == 0, what + ": " + device.lastError().text);
    expect(device.state() == MediaState::Playing && !device.isSettled(), what + ": playing");
    runLoopFor(400ms);
    const int64_t elapsed = msSince(start);
    // The position may lag 350 ms behind the clock, as sound takes time to start, but lead it by
    // only 50. Played from 1500 and read after 410 ms, it must lie between 1560 and 1960.
    expectBetween(device.positionMs(), fromMs + elapsed - 350, fromMs + elapsed + 50,
                  what + ": position " + std::to_string(elapsed) + " ms after play");
    expect(device.state() == MediaState::Playing, what + ": still playing");
}

// The file halted by `halt` stands still where it was and reports `state`.
int32_t expectHalted(MciDevice &device, const std::function<void()> &halt, MediaState state, const std::string &what)
{
    halt();
    expect(device.lastError().code == 0, what + ": " + device.lastError().text);
    // Read after the halt, since the file plays on until then. It is returned so that the caller
    // can check that the next play goes on from here.
    const int32_t positionMs = device.positionMs();
    expect(device.state() == state && device.isSettled(), what + ": halted and settled");
    runLoopFor(300ms);
    expect(device.positionMs() == positionMs, what + ": the position stands still");
    return positionMs;
}

void checkPlaying(const Media &media)
{
    MciDevice device;
    openFile(device, media.at(L"tone-3s.mp3"));
    expectPlayingFrom(device, 0, "first play");
    // Stopping the device keeps the place and does not rewind, so the next play is expected from
    // stoppedMs and not from 0. Three plays of about 400 ms each stay well inside the three-second
    // tone.
    const int32_t stoppedMs = expectHalted(device, [&] { device.stop(); }, MediaState::Stopped, "stop");
    expectPlayingFrom(device, stoppedMs, "play after stop");
    const int32_t pausedMs = expectHalted(device, [&] { device.pause(); }, MediaState::Paused, "pause");
    expectPlayingFrom(device, pausedMs, "play after pause");
    const int32_t beforeMs = device.positionMs();
    // A second play must neither restart the file nor halt it.
    device.play();
    expect(device.state() == MediaState::Playing && device.positionMs() >= beforeMs, "play while playing goes on");
}

void checkMoving(const Media &media)
{
    MciDevice device;
    openFile(device, media.at(L"tone-3s.mp3"));
    const int32_t lengthMs = device.durationMs();
    device.seekTo(1500);
    // After a seek the position is exact, with no tolerance, because nothing is playing.
    expect(device.positionMs() == 1500 && device.state() == MediaState::Stopped, "seek to 1500 ms");
    expectPlayingFrom(device, 1500, "play after the seek");
    const int32_t playedMs = device.positionMs();
    device.stepBy(-1000);
    expect(device.state() == MediaState::Stopped && device.isSettled(), "a step halts");
    // The file plays on between the reading of playedMs and the step, hence the 100 ms above. From
    // 1900 the step has to land between 900 and 1000.
    expectBetween(device.positionMs(), playedMs - 1000, playedMs - 1000 + 100, "a second's step back");
    // The moves run in this order on one device. The last one leaves the file at its end, which
    // the play after the loop depends on.
    const struct {
        std::function<void()> move;
        int32_t positionMs;
        const char *what;
    } clamps[] = {
        {[&] { device.stepBy(100000); }, lengthMs, "a step past the end"},
        {[&] { device.stepBy(-100000); }, 0, "a step before the start"},
        {[&] { device.seekTo(-5); }, 0, "a seek before the start"},
        {[&] { device.seekTo(lengthMs + 1000); }, lengthMs, "a seek past the end"},
    };
    for (const auto &clamp : clamps) {
        clamp.move();
        expect(device.positionMs() == clamp.positionMs && device.lastError().code == 0, clamp.what);
    }
    // At the end play is no error and no restart: the device stays stopped where it is. Playing
    // again takes a seek first.
    device.play();
    expect(device.state() == MediaState::Stopped && device.positionMs() == lengthMs && device.isSettled(),
           "play at the end stays there");
}

// A play after a seek goes on from the seek, not from where the file was
// paused, on both devices.
void checkSeekAfterPause(const Media &media)
{
    for (const wchar_t *name : {L"tone-3s.mp3", L"tone-1500ms.wav"}) {
        MciDevice device;
        openFile(device, media.at(name));
        device.play();
        // 1200 ms leave the WAV of 1500 ms about 300 ms short of its end, so the pause falls
        // within both files.
        runLoopFor(1200ms);
        device.pause();
        const int32_t pausedMs = device.positionMs();
        device.seekTo(0);
        device.play();
        runLoopFor(100ms);
        const int32_t positionMs = device.positionMs();
        // After 100 ms of play from 0 the position is far below the pause at around 1200. Had play
        // gone on from the pause, it would be at pausedMs or beyond.
        expect(device.state() == MediaState::Playing && positionMs < pausedMs,
               narrow(name) + ": playing from the start, at " + std::to_string(positionMs) + " ms, after a pause at "
                   + std::to_string(pausedMs) + " ms");
    }
}

void checkEnd(const Media &media)
{
    // The MP3 is entered at 1200 ms, which covers an end reached after a seek; the WAV is played
    // whole.
    const struct {
        std::string path;
        int32_t fromMs;
    } cases[] = {
        {media.at(L"tone-2s.mp3"), 1200},
        {media.at(L"tone-1500ms.wav"), 0},
    };
    for (const auto &test : cases) {
        MciDevice device;
        openFile(device, test.path);
        const int32_t lengthMs = device.durationMs();
        device.seekTo(test.fromMs);
        const Clock::time_point start = Clock::now();
        device.play();
        // The device is only asked for its state while the loop runs; nothing stops it. The 5 s
        // are a limit for a device that never reports its end.
        const bool ended = runLoopUntil([&] { return device.state() == MediaState::Stopped; }, 5s);
        std::printf("  %s: stopped %lld ms after playing its last %d ms\n", test.path.c_str(),
                    (long long)msSince(start), lengthMs - test.fromMs);
        expect(ended, test.path + " ends");
        // Looks twice, 300 ms apart, to show that the end is a lasting state and that asking about
        // it does not disturb it.
        for (int looks = 0; looks < 2; ++looks) {
            expect(device.positionMs() == lengthMs, "position at the end: " + std::to_string(device.positionMs()));
            expect(device.state() == MediaState::Stopped && device.isSettled(), "stopped at the end");
            expect(device.lastError().code == 0, "no error at the end: " + device.lastError().text);
            runLoopFor(300ms);
        }
        device.seekTo(0);
        device.play();
        expect(device.state() == MediaState::Playing && device.positionMs() < lengthMs, "rewound, it plays again");
    }
}

// A medium slow to answer the first read: a pipe named like a track that
// answers after 700 ms (and then has nothing to play).
void checkWaitingLong(const Media &)
{
    const wchar_t name[] = L"\\\\.\\pipe\\lumetra-devicecheck.mp3";
    const HANDLE pipe = CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    expect(pipe != INVALID_HANDLE_VALUE, "a named pipe");
    // The thread takes over the pipe handle and closes it. ConnectNamedPipe blocks until somebody
    // opens the pipe; the disconnect after 700 ms then ends the reader's wait.
    std::thread slowMedium([pipe] {
        ConnectNamedPipe(pipe, nullptr);
        Sleep(700);
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    });
    MciDevice device;
    int waits = 0;
    int64_t waitedMs = 0;
    const Clock::time_point start = Clock::now();
    // The result is ignored, as the pipe never delivers any sound. What counts is when the
    // callback is called and when open returns.
    device.open(narrow(name), [&] {
        ++waits;
        waitedMs = msSince(start);
    });
    const int64_t openMs = msSince(start);
    // A device that never read the medium leaves it waiting for a reader.
    CloseHandle(CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Joined before the expects that follow: a Failure thrown past a thread that is still joinable
    // would end the program through std::terminate.
    slowMedium.join();
    std::printf("  told of the wait after %lld ms, open returned after %lld ms\n", (long long)waitedMs,
                (long long)openMs);
    expect(waits == 1, "told once of the long wait, not " + std::to_string(waits) + " times");
    // The upper bound lies below the 700 ms of the medium, so the callback has to come during the
    // wait and not after it.
    expectBetween(waitedMs, 240, 650, "the moment before it is told");
    expect(openMs >= 650, "the open waits for the medium");
}

std::wstring makeScratch(const std::wstring &folder)
{
    wchar_t temporary[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temporary);
    // GetTempPathW returns a path that ends in a backslash, so the name is simply appended. The
    // process id keeps two runs at the same time apart.
    const std::wstring scratch =
        std::wstring(temporary) + L"lumetra-devicecheck-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(scratch.c_str(), nullptr);
    CopyFileW((folder + L"\\tone-2s.mp3").c_str(), (scratch + L"\\" + cyrillicName).c_str(), FALSE);
    // The stream is a temporary and closes at the end of the statement, so the text is written out
    // before any check opens the file.
    std::ofstream((scratch + L"\\" + textName).c_str()) << "Not a sound, only a text.\n";
    return scratch;
}

void removeScratch(const std::wstring &scratch)
{
    // RemoveDirectoryW removes only an empty folder. A further file made in makeScratch has to be
    // listed here as well, or the folder stays behind.
    for (const wchar_t *name : {cyrillicName, textName})
        DeleteFileW((scratch + L"\\" + name).c_str());
    RemoveDirectoryW(scratch.c_str());
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: devicecheck.exe MEDIA_FOLDER\n");
        return 2;
    }
    // The scratch files are made here, once for all checks and after the arguments were counted,
    // since the Cyrillic copy is taken from the given folder.
    const Media media{argv[1], makeScratch(argv[1])};
    // Each check opens devices of its own, so a check that fails leaves nothing for the next one
    // to stumble over.
    const struct {
        const char *name;
        void (*run)(const Media &);
    } checks[] = {
        {"opening", checkOpening},
        {"playing, stop and pause", checkPlaying},
        {"seeking and stepping", checkMoving},
        {"a seek after a pause", checkSeekAfterPause},
        {"the end of a file", checkEnd},
        {"a slow medium", checkWaitingLong},
    };
    int failed = 0;
    for (const auto &check : checks) {
        std::printf("%s\n", check.name);
        try {
            check.run(media);
            std::printf("  ok\n");
        } catch (const Failure &failure) {
            std::printf("  FAILED: %s\n", failure.what.c_str());
            ++failed;
        }
        // Flushed after each check, so its result is out even if the next one hangs or crashes.
        std::fflush(stdout);
    }
    removeScratch(media.scratch);
    std::printf("%d of %d failed\n", failed, int(std::size(checks)));
    // 0 when every check held and 1 when at least one failed; 2 is kept for wrong arguments.
    return failed == 0 ? 0 : 1;
}
