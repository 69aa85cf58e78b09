/*
 * Runs parec as a child process and turns the bytes it writes to a pipe into samples placed on the
 * steady clock, which tests then search for sound, silence and tones. A reader thread appends to
 * samples_ and moves firstSample_ under mutex_, while the public queries lock the same mutex and
 * scan what has arrived so far. The waiting methods poll those queries, and the expect methods
 * turn the answer into a failure of the current test. start() must have succeeded before a query
 * means anything, and stop() leaves the samples in place.
 */
#include "recording.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. spawn() hands it on, so the tools reach the sound
// server that the environment names.
extern char **environ;

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Five milliseconds decide whether something sounds.
constexpr qsizetype loudnessWindow = SoundRecording::rate / 200;
// Root mean square above which a window counts as sound: -30 dBFS, far
// above the silence of the sink and far below the tones of the tests.
constexpr double whisper = 1000.0;

// Runs `arguments` with its output into `outputFd` (or nowhere); -1 on failure.
pid_t spawn(const QList<QByteArray> &arguments, int outputFd)
{
    // Holds bare pointers into `arguments`, which has to outlive the posix_spawnp call.
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    // The argument vector ends at a null pointer, not at a count.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 stays open across exec, while the pipe's own descriptors, opened with
    // O_CLOEXEC, close there. The child thus holds the write end only as its standard output.
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The error comes back as the result, not in errno, and pid means something only when that
    // result is 0.
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Waits for the child after the signal so that no zombie stays behind, then resets the pid, which
// makes a second call do nothing.
void end(pid_t &pid)
{
    // kill() with 0 or -1 would signal the caller's process group or every process it may signal,
    // so a child that never started must stop here.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

SoundRecording::~SoundRecording()
{
    // Destroying a std::thread that is still joinable ends the program, so the reader is joined
    // first.
    stop();
}

// A failure may leave the player, parec or the reader running; stop() or the destructor ends them.
bool SoundRecording::start()
{
    keeper_ = spawn({"pacat", "--playback", "-d", "@DEFAULT_SINK@", "--raw", "--latency-msec=20", "/dev/zero"}, -1);
    int pipeFds[2];
    if (keeper_ < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = QStringLiteral("pacat could not start");
        return false;
    }
    // The parent closes its write end right after this. Were it left open, read() would never
    // report the end of the pipe once parec is gone, and the join in stop() would hang.
    parec_ = spawn({"parec", "-d", "@DEFAULT_MONITOR@", "--raw", "--format=s16le", "--channels=1",
                    "--rate=" + QByteArray::number(rate), "--latency-msec=10"},
                   pipeFds[1]);
    ::close(pipeFds[1]);
    if (parec_ < 0) {
        ::close(pipeFds[0]);
        error_ = QStringLiteral("parec could not start");
        return false;
    }
    // The thread owns the read end from here on and closes it when its loop ends.
    reader_ = std::thread([this, fd = pipeFds[0]] { readLoop(fd); });
    // Sounds played in the first second of a recording were seen dated up
    // to 1.5 s late, later ones never: let it pass before anything sounds.
    const SteadyTime started = steady_clock::now();
    // recordedUntil() gives the clock's epoch while nothing has arrived, so this also waits for
    // the first samples.
    while (recordedUntil() <= started + 1s) {
        if (steady_clock::now() > started + 10s) {
            error_ = QStringLiteral("parec recorded nothing");
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The order matters: ending parec closes the pipe, which lets the reader leave its loop and be
// joined. The silent player goes last, so the sink renders until the recording is over.
void SoundRecording::stop()
{
    end(parec_);
    if (reader_.joinable())
        reader_.join();
    end(keeper_);
}

void SoundRecording::readLoop(int fd)
{
    std::vector<char> buffer(4096);
    // A read may end in the middle of a 16-bit sample. The odd byte is kept here for the next
    // read; dropping it would swap the halves of all later samples.
    char carry = 0;
    bool carrying = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // Taken before the lock, so that waiting for a query to finish does not make the samples
        // look later than they were.
        const auto arrived = steady_clock::now().time_since_epoch();
        if (got <= 0)
            break;
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < got; ++i) {
            if (!carrying) {
                carry = buffer[size_t(i)];
                carrying = true;
                continue;
            }
            const auto low = uint8_t(carry);
            const auto high = uint8_t(buffer[size_t(i)]);
            // The low byte comes first: 0x18 then 0xFC make 0xFC18, which is -1000.
            samples_.push_back(int16_t(uint16_t(low | (high << 8))));
            carrying = false;
        }
        // Delays in delivery only push the estimate of sample 0 later, so the smallest one is
        // kept. If 22050 samples are in at 10.52 s, sample 0 lies at 10.02 s; if 44100 are in at
        // 11.01 s, it moves to 10.01 s. Times given for earlier samples can therefore still shift
        // back a little.
        const auto taken = nanoseconds(int64_t(samples_.size()) * 1'000'000'000 / rate);
        firstSample_ = std::min(firstSample_, arrived - taken);
    }
    ::close(fd);
}

// Like indexAt() and loud(), this expects the caller to hold mutex_, which is not recursive and
// must not be locked here again.
SteadyTime SoundRecording::timeOf(qsizetype index) const
{
    return SteadyTime(firstSample_ + nanoseconds(int64_t(index) * 1'000'000'000 / rate));
}

qsizetype SoundRecording::indexAt(SteadyTime at) const
{
    const int64_t since = (at.time_since_epoch() - firstSample_).count();
    const auto index = qsizetype(since * rate / 1'000'000'000);
    // A time before the recording gives 0 and one past its end gives the sample count, which
    // serves as an end bound but not as an index to read.
    return std::clamp<qsizetype>(index, 0, qsizetype(samples_.size()));
}

bool SoundRecording::loud(qsizetype begin, qsizetype end) const
{
    double sum = 0;
    for (qsizetype i = begin; i < end; ++i)
        sum += double(samples_[size_t(i)]) * samples_[size_t(i)];
    // The test for an empty range comes first and keeps the division from dividing by zero.
    return end > begin && std::sqrt(sum / double(end - begin)) > whisper;
}

// Locks the mutex itself, unlike loud(), and gives 0 for an empty span.
double SoundRecording::levelBetween(SteadyTime from, SteadyTime until) const
{
    std::lock_guard lock(mutex_);
    const qsizetype begin = indexAt(from);
    const qsizetype end = indexAt(until);
    double sum = 0;
    for (qsizetype i = begin; i < end; ++i)
        sum += double(samples_[size_t(i)]) * samples_[size_t(i)];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

std::optional<SteadyTime> SoundRecording::firstSoundAfter(SteadyTime from, std::optional<SteadyTime> until) const
{
    std::lock_guard lock(mutex_);
    const qsizetype last = until ? indexAt(*until) : qsizetype(samples_.size());
    // Windows of 220 samples start 44 apart, about 1 ms, so they overlap. A remainder shorter than
    // a window is not judged, and the time returned is the window's start, which can precede the
    // sound by a few milliseconds.
    for (qsizetype i = indexAt(from); i + loudnessWindow <= last; i += loudnessWindow / 5) {
        if (loud(i, i + loudnessWindow))
            return timeOf(i);
    }
    return std::nullopt;
}

bool SoundRecording::soundBetween(SteadyTime from, SteadyTime until) const
{
    // No lock here, since firstSoundAfter() takes it.
    return firstSoundAfter(from, until).has_value();
}

double SoundRecording::frequencyAt(SteadyTime at, milliseconds span) const
{
    std::lock_guard lock(mutex_);
    const qsizetype begin = indexAt(at);
    const qsizetype end = indexAt(at + span);
    if (!loud(begin, end))
        return 0;
    qsizetype first = -1;
    qsizetype lastCrossing = -1;
    int crossings = 0;
    for (qsizetype i = begin + 1; i < end; ++i) {
        // Zero counts as positive, so a wave passing exactly through 0 is one crossing, not two.
        if ((samples_[size_t(i - 1)] < 0) != (samples_[size_t(i)] < 0)) {
            if (first < 0)
                first = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    // Three crossings span one whole cycle, the least that gives a frequency.
    if (crossings < 3)
        return 0;
    // Two crossings make a cycle. At 300 Hz they lie 73.5 samples apart: 60 crossings are 29.5
    // cycles over 4336.5 samples, and 29.5 * 44100 / 4336.5 is 300.
    return (crossings - 1) / 2.0 * rate / double(lastCrossing - first);
}

std::optional<SteadyTime> SoundRecording::firstToneAfter(SteadyTime from, double hz, SteadyTime until) const
{
    const auto near = [&](double frequency) { return std::abs(frequency - hz) < 30; };
    for (SteadyTime at = from; at < until; at += 5ms) {
        // Two adjoining spans must agree, so a moment where one tone gives way to another is not
        // taken for a tone. Near the end of the recording the spans are cut short, so callers
        // should keep `until` 160 ms before it.
        if (near(frequencyAt(at, 60ms)) && near(frequencyAt(at + 60ms, 100ms)))
            return at;
    }
    return std::nullopt;
}

SteadyTime SoundRecording::recordedUntil() const
{
    std::lock_guard lock(mutex_);
    // firstSample_ is still at its maximum then; without this, the end would lie in the far future
    // and waits would finish at once.
    if (samples_.empty())
        return SteadyTime();
    return timeOf(qsizetype(samples_.size()));
}

void SoundRecording::waitUntilRecorded(SteadyTime until, std::chrono::milliseconds timeout) const
{
    // On failure the macro returns from this method only, so callers must check
    // QTest::currentTestFailed().
    QTRY_VERIFY_WITH_TIMEOUT(recordedUntil() >= until, int(timeout.count()));
}

void SoundRecording::waitForSoundToEnd(SteadyTime from) const
{
    const auto lagging = [this] { return duration<double>(steady_clock::now() - recordedUntil()).count(); };
    SteadyTime deadline = steady_clock::now() + 15s;
    std::optional<SteadyTime> onset;
    while (!(onset = firstSoundAfter(from))) {
        if (steady_clock::now() > deadline) {
            QFAIL(qPrintable(QStringLiteral("no sound within 15 s; the recording ends %1 s before now")
                                 .arg(lagging(), 0, 'f', 3)));
        }
        QTest::qWait(50);
    }
    deadline = steady_clock::now() + 15s;
    for (;;) {
        // Read once, so that both conditions below judge the same stretch although the recording
        // goes on growing.
        const SteadyTime end = recordedUntil();
        if (end - *onset >= 500ms && !soundBetween(end - 500ms, end))
            return;
        if (steady_clock::now() > deadline) {
            QFAIL(qPrintable(QStringLiteral("the sound begun %1 s after the start still sounds after 15 s: "
                                            "%2 Hz at level %3 in the last half second recorded, which ends "
                                            "%4 s before now")
                                 .arg(duration<double>(*onset - from).count(), 0, 'f', 3)
                                 .arg(frequencyAt(end - 500ms, 500ms))
                                 .arg(levelBetween(end - 500ms, end), 0, 'f', 0)
                                 .arg(lagging(), 0, 'f', 3)));
        }
        QTest::qWait(50);
    }
}

std::optional<SteadyTime> SoundRecording::waitForTone(SteadyTime from, double hz, SteadyTime until) const
{
    // A tone is judged on 160 ms from where it begins.
    constexpr auto judged = 160ms;
    SteadyTime next = from;
    SteadyTime grew = steady_clock::now();
    SteadyTime seen = recordedUntil();
    for (;;) {
        const SteadyTime recorded = recordedUntil();
        if (recorded != seen) {
            seen = recorded;
            grew = steady_clock::now();
        }
        // Only starts with 160 ms recorded after them are judged. With 1.00 s taken in, the search
        // goes up to 0.84 s; at 1.05 s it covers 0.84 to 0.89 s.
        const SteadyTime end = std::min(recorded - judged, until);
        if (end > next) {
            if (const std::optional<SteadyTime> at = firstToneAfter(next, hz, end))
                return at;
            next = end;
        }
        // Checked after the search, so the last stretch before `until` has been looked at.
        if (recorded - judged >= until)
            return std::nullopt;
        // Counts from the last growth, not from the start of the wait, so a long wait on a live
        // recording does not fail.
        if (steady_clock::now() - grew > 10s) {
            // QFAIL returns without a value, which this return type does not allow.
            QTest::qFail(qPrintable(QStringLiteral("the recording has not grown for 10 s; it ends %1 s before now")
                                        .arg(duration<double>(steady_clock::now() - recorded).count(), 0, 'f', 3)),
                         __FILE__, __LINE__);
            return std::nullopt;
        }
        QTest::qWait(20);
    }
}

std::optional<SteadyTime> SoundRecording::expectTone(SteadyTime from, double hz, const QString &what,
                                                     milliseconds within) const
{
    const std::optional<SteadyTime> heard = waitForTone(from, hz, from + within + lateBy);
    // A stalled recording has already failed the test, and a second message would hide the cause.
    if (QTest::currentTestFailed())
        return std::nullopt;
    const auto seconds = [](auto span) { return duration<double>(span).count(); };
    if (!heard) {
        QTest::qFail(qPrintable(QStringLiteral("%1 (%2 Hz) not heard within %3 s; %4 Hz sounded %5 s in")
                                    .arg(what)
                                    .arg(hz)
                                    .arg(seconds(within + lateBy), 0, 'f', 1)
                                    .arg(frequencyAt(from + within / 2))
                                    .arg(seconds(within / 2), 0, 'f', 2)),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    qInfo("%s heard %.3f s after", qPrintable(what), seconds(*heard - from));
    // With `within` at 1 s, a tone at 2.5 s is found and reported as late, while one at 5 s counts
    // as not heard.
    if (*heard - from > within) {
        QTest::qFail(qPrintable(QStringLiteral("%1 heard only %2 s after, not within %3 s")
                                    .arg(what)
                                    .arg(seconds(*heard - from), 0, 'f', 3)
                                    .arg(seconds(within), 0, 'f', 1)),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    return heard;
}

void SoundRecording::expectQuietAfter(SteadyTime from, SteadyTime until, const QString &what) const
{
    // Allows the time still to pass plus 10 s; for an `until` already gone by, just the 10 s.
    waitUntilRecorded(until, std::max(0ms, duration_cast<milliseconds>(until - steady_clock::now())) + 10s);
    if (QTest::currentTestFailed())
        return;
    if (const std::optional<SteadyTime> sound = firstSoundAfter(from + atOnce, until)) {
        QTest::qFail(qPrintable(QStringLiteral("sound %1 s after %2 (%3 Hz)")
                                    .arg(duration<double>(*sound - from).count(), 0, 'f', 3)
                                    .arg(what)
                                    .arg(frequencyAt(*sound + 10ms, 50ms))),
                     __FILE__, __LINE__);
    }
}

QMap<QString, QString> streamProperties(qint64 pid)
{
    QProcess pactl;
    // The listing's headings are translated in other locales.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    // A tool that fails to start or finish gives the same empty map as a process without streams.
    if (!pactl.waitForFinished(10000))
        return {};
    const QString listing = QString::fromUtf8(pactl.readAllStandardOutput());
    static const QRegularExpression property(QStringLiteral("^\\t\\t([\\w.-]+) = \"(.*)\"$"),
                                             QRegularExpression::MultilineOption);
    // The closing quote keeps process 12 from matching 123.
    const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(pid);
    QMap<QString, QString> properties;
    for (const QString &stream : listing.split(QStringLiteral("Sink Input #"))) {
        if (!stream.contains(ours))
            continue;
        for (auto match = property.globalMatch(stream); match.hasNext();) {
            const auto found = match.next();
            // Where a process has several streams, a later one overwrites equal keys.
            properties.insert(found.captured(1), found.captured(2));
        }
    }
    return properties;
}

void SoundRecording::expectResumed(SteadyTime silencedAt, SteadyTime from, double firstHz, double stepHz,
                                   std::chrono::milliseconds within) const
{
    using namespace std::chrono_literals;
    // The last 160 ms of one tone: where the sound was cut, or a second
    // gave way to the next, the two spans disagree.
    double before = 0;
    // Searches backwards from `atOnce` past the silencing, since the sound may run on that long,
    // and takes the latest steady tone.
    for (SteadyTime at = silencedAt + atOnce; at > silencedAt - 2s && before == 0; at -= 5ms) {
        const double first = frequencyAt(at - 160ms, 60ms);
        const double last = frequencyAt(at - 100ms, 100ms);
        if (first > 0 && std::abs(first - last) < 30)
            before = last;
    }
    QVERIFY2(before > 0, "nothing sounded before the silence");
    // With firstHz 300 and stepHz 100, a measured 512 Hz rounds to second 2. A step under 60 Hz
    // would let one frequency pass for two neighbouring seconds.
    const int second = int(std::lround((before - firstHz) / stepHz));
    const SteadyTime until = from + within + lateBy;
    std::optional<SteadyTime> heard = waitForTone(from, firstHz + second * stepHz, until);
    const std::optional<SteadyTime> next = waitForTone(from, firstHz + (second + 1) * stepHz, until);
    int heardSecond = second;
    // The next second wins only if it began over 150 ms sooner: with this second heard at 0.50 s,
    // the next at 0.20 s is taken, at 0.40 s not.
    if (!heard || (next && *next < *heard - 150ms)) {
        heard = next;
        heardSecond = second + 1;
    }
    QVERIFY2(heard, qPrintable(QStringLiteral("neither second %1 nor %2, where it halted, heard; %3 Hz sounded %4 s "
                                              "after the action")
                                   .arg(second)
                                   .arg(second + 1)
                                   .arg(frequencyAt(from + within / 2))
                                   .arg(std::chrono::duration<double>(within / 2).count(), 0, 'f', 2)));
    const double after = std::chrono::duration<double>(*heard - from).count();
    qInfo("halted in second %d, went on in second %d %.3f s after the action", second, heardSecond, after);
    // Second 0 sounds the same whether the track resumed or restarted, so it cannot count as
    // resumed.
    QVERIFY2(heardSecond >= 1, "went on in the first second, as a play from the start would: the halt came too "
                               "early to tell them apart");
    QVERIFY2(*heard - from <= within, qPrintable(QStringLiteral("went on only %1 s after the action").arg(after)));
}
