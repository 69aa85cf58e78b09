// The disc's own player: what it weighs and how soon it starts.
//
//   sizes      the player folder by component, the start's streams, and
//              the image itself
//   slow disc  the image served as a 24x drive serves it (tests/support/
//              discfs.py: 3.6 MB/s, 80 ms a seek, one read at a time),
//              the kernel's caches dropped; from the exec of autorun.sh to
//              the mapping of the window (bench_mapwait) and to the first
//              sound of the start-up sound in a recording of a private
//              sound server; what was read from the disc, in bytes, reads
//              and seeks. Mounted with fuseiso, first with an empty cache
//              folder (fontconfig reads its fonts), then with the cache
//              kept; then as the kernel mounts a disc (a squashfs image of
//              the disc's files in the disc's order, on a loop device:
//              this kernel may lack ISO 9660): on this machine, which holds
//              the common libraries; with a notification service, to the
//              first sign of the start and to its end; in a minimal Debian
//              that holds none (ROOTFS, tests/cd/make-rootfs.sh); a second
//              start with the caches kept. Then the streams' unpacking
//              alone, as the disc has them (xz) and in zstd, to choose by.
//   warm       the folder on a local disk, its caches warm, against the
//              installed build in a CD folder: start-up and memory
//              (VmRSS 3 s after exec), medians, interleaved
//
// Usage: bench_disc IMAGE PLAYER_DIR INSTALLED_LUMETRA TRACKS [RUNS [ROOTFS]]
// With LUMETRA_BENCH_ROWS set, only the slow disc's rows whose names match
// that regular expression are measured (and neither the sizes nor the warm runs); with
// LUMETRA_BENCH_READS=FOLDER, what each row's first start read is written
// there, a file a row ("OFFSET SIZE" a line, as the test drive logs it).
// Run by bench/disc_bench.sh, which makes the image and the installed
// build and starts the X server and window manager. Needs root (the image
// is mounted for every user, and the caches are dropped).

#include "recording.h"
#include "soundserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <csignal>
#include <sys/wait.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

QString executable(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// --- sizes -------------------------------------------------------------------

QString componentOf(const QString &relative)
{
    static const std::vector<std::pair<QString, QString>> components = {
        {QStringLiteral("^bin/"), QStringLiteral("the program")},
        {QStringLiteral("libicudata"), QStringLiteral("ICU data")},
        {QStringLiteral("libicu"), QStringLiteral("ICU code")},
        {QStringLiteral("^plugins/|libQt6"), QStringLiteral("Qt and its plugins")},
        {QStringLiteral("gstreamer-1.0/"), QStringLiteral("GStreamer plugins")},
        {QStringLiteral("libgst|libexec/|liborc|libdw|libelf|libunwind"), QStringLiteral("GStreamer core and base")},
        {QStringLiteral("libpulse|libsndfile|libFLAC|libvorbis|libogg|libopus|libmp3lame|libmpg123|libasound|libasyncns"),
         QStringLiteral("sound: PulseAudio client, ALSA, codecs")},
        {QStringLiteral("libglib|libgobject|libgio|libgmodule|libffi|libpcre2-8|libmount|libblkid|libselinux"),
         QStringLiteral("GLib and GIO")},
        {QStringLiteral("libfreetype|libharfbuzz|libfontconfig|libgraphite|libpng|libbrotli|libexpat|libmd4c"),
         QStringLiteral("text: fontconfig, FreeType, HarfBuzz")},
        {QStringLiteral("^share/fonts|^etc/fonts"), QStringLiteral("fonts")},
        {QStringLiteral("libX|libxcb|libxkb|libSM|libICE|libwayland|libEGL|libGL|libOpenGL"),
         QStringLiteral("X11, xcb, Wayland, GL dispatch")},
        {QStringLiteral("libstdc|libgcc|libgomp"), QStringLiteral("C++ runtime")},
        {QStringLiteral("^licences/"), QStringLiteral("licences")},
        {QStringLiteral("^share/lumetra"), QStringLiteral("start-up sound")},
    };
    for (const auto &[pattern, name] : components) {
        if (QRegularExpression(pattern).match(relative).hasMatch())
            return name;
    }
    return QStringLiteral("other libraries (compression, systemd, crypto, ...)");
}

void printSizes(const QString &image, const QString &playerDir)
{
    std::map<QString, qint64> sizes;
    qint64 plain = 0;
    QDirIterator it(playerDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(playerDir).relativeFilePath(path);
        const qint64 size = QFileInfo(path).size();
        sizes[relative.startsWith(QLatin1String("start/")) ? QStringLiteral("the start's streams (xz)") : componentOf(relative)] += size;
        plain += size;
    }
    std::vector<std::pair<QString, qint64>> rows(sizes.begin(), sizes.end());
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    std::printf("\nThe player folder, by component        as laid out\n");
    for (const auto &[name, size] : rows)
        std::printf("  %-40s %7.1f MB\n", qPrintable(name), size / 1e6);
    std::printf("  %-40s %7.1f MB\n", "all", plain / 1e6);
    const qint64 always = QFileInfo(playerDir + QStringLiteral("/start/main.tar.xz")).size();
    std::printf("The start's streams: %.1f MB read by every start, %.1f MB more where the host lacks the common libraries\n",
                always / 1e6, (sizes[QStringLiteral("the start's streams (xz)")] - always) / 1e6);
    std::printf("The image (player, tracks, README, autorun.sh): %.1f MB\n", QFileInfo(image).size() / 1e6);
}

// --- running the player -----------------------------------------------------

struct Started {
    double windowMs = -1;
    std::optional<double> soundMs;
    double rssMb = 0;
    std::optional<double> signMs;     // the notification service's first bubble
    std::optional<double> signGoneMs; // and when it was taken away
};

qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const auto match = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Starts `program` in `workingDir` through bench_mapwait and measures it;
// then ends it. With a recording, the start-up sound's first sound too.
Started start(const QString &program, const QString &workingDir, const QProcessEnvironment &environment,
              const SoundRecording *recording)
{
    Started result;
    QProcess mapwait;
    mapwait.setWorkingDirectory(workingDir);
    mapwait.setStandardErrorFile(QProcess::nullDevice());
    const SteadyTime launched = steady_clock::now();
    QProcessEnvironment withLimit = environment;
    withLimit.insert(QStringLiteral("MAPWAIT_SECONDS"), QStringLiteral("180"));
    mapwait.setProcessEnvironment(withLimit);
    mapwait.start(executable("bench_mapwait"), {program});
    if (!mapwait.waitForReadyRead(180000)) {
        std::fprintf(stderr, "no window from %s\n", qPrintable(program));
        mapwait.kill();
        mapwait.waitForFinished();
        return result;
    }
    const QStringList fields = QString::fromLatin1(mapwait.readLine()).trimmed().split(QLatin1Char(' '));
    result.windowMs = fields.value(0).toDouble();
    const qint64 pid = fields.value(1).toLongLong();
    if (fields.size() > 2 && fields[2].toDouble() >= 0)
        result.signMs = fields[2].toDouble();
    QThread::msleep(uint(std::max(0.0, 3000 - result.windowMs)));
    // The sign is taken away a moment after the window is up.
    if (mapwait.canReadLine() || mapwait.waitForReadyRead(result.signMs ? 3000 : 10)) {
        const QStringList gone = QString::fromLatin1(mapwait.readLine()).trimmed().split(QLatin1Char(' '));
        if (gone.value(0) == QLatin1String("gone"))
            result.signGoneMs = gone.value(1).toDouble();
    }
    result.rssMb = residentKb(pid) / 1024.0;
    if (recording) {
        // The start-up sound follows the window's activation.
        const SteadyTime until = steady_clock::now() + 15s;
        while (steady_clock::now() < until && !recording->firstSoundAfter(launched))
            QThread::msleep(50);
        if (const auto sound = recording->firstSoundAfter(launched))
            result.soundMs = duration<double, std::milli>(*sound - launched).count();
    }
    ::kill(pid_t(pid), SIGTERM);
    mapwait.waitForFinished(10000);
    return result;
}

// --- the slow disc ------------------------------------------------------------

bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return false;
}

struct DiscReads {
    qint64 bytes = 0;
    int reads = 0;
    int seeks = 0;
};

DiscReads readsIn(const QString &log)
{
    DiscReads reads;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return reads;
    qint64 head = -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        const qint64 offset = fields[0].toLongLong(), size = fields[1].toLongLong();
        reads.bytes += size;
        ++reads.reads;
        // As the test drive counts them: back, or further on than a seek.
        reads.seeks += head < 0 || offset < head || offset - head > 3600000 * 8 / 100;
        head = offset + size;
    }
    return reads;
}

// How the image is mounted: as fuseiso mounts an ISO image, reading the
// head of every compressed file of a folder when it first looks into it;
// or as the kernel mounts a disc, with a file system of the kernel's
// (squashfs, its files stored uncompressed as on the disc, in the disc's
// order) on a loop device, since this kernel may lack ISO 9660.
enum class Mount { Fuseiso, Kernel };

// What runs from the mounted disc: autorun.sh, as a person starts it, here
// or in a minimal Debian; or only the unpacking of the start's streams into
// a memory folder, all of them, as a system without the common libraries
// has it, with the xz and tar programs, in the disc's xz or in zstd.
enum class Run { Autorun, AutorunBare, UnpackXz, UnpackZstd };

struct SlowStart {
    Started started;
    DiscReads reads;
    QByteArray log;
};

// Runs a helper to its end; what it says is shown only when it fails.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool done = process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit
                      && process.exitCode() == 0;
    if (!done)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAll().constData());
    return done;
}

void dropCaches()
{
    QProcess::execute(QStringLiteral("sync"), {});
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!drop.open(QIODevice::WriteOnly) || drop.write("3\n") != 2)
        std::fprintf(stderr, "the kernel's caches could not be dropped (not root?)\n");
}

// Every stream of the start unpacked alone, in the disc's order, with the
// programs: the disc's xz streams, or the same archives in zstd.
Started unpackAlone(const QString &disc, Run what)
{
    Started result;
    QTemporaryDir into;
    const SteadyTime began = steady_clock::now();
    const QString script = what == Run::UnpackXz
                               ? QStringLiteral("cd \"$1/player\" && grep '^start/.*\\.tar\\.xz$' STARTSET | "
                                                "while IFS= read -r s; do xz -dc \"$s\" | tar -x -C \"$2\" || exit 1; done")
                               : QStringLiteral("cd \"$1/player\" && grep '^start/.*\\.tar\\.xz$' STARTSET | "
                                                "while IFS= read -r s; do s=${s#start/}; "
                                                "zstd -dc --long=27 \"start-zstd/${s%.xz}.zst\" | tar -x -C \"$2\" || exit 1; done");
    if (run(QStringLiteral("sh"), {"-c", script, "unpack", disc, into.path()}))
        result.windowMs = duration<double, std::milli>(steady_clock::now() - began).count();
    return result;
}

// One start from a freshly mounted slow disc, the kernel's caches dropped.
struct Where {
    QString scripts; // tests/support
    QString rootfs;  // a minimal Debian, for Run::AutorunBare
    QString inRootfs;
    QString busAddress; // a session bus with a notification service, or empty
};

std::optional<SlowStart> startFromSlowDisc(const QString &image, Mount mount, Run what, bool warm,
                                           const QString &cacheDir, const Where &where,
                                           const SoundRecording &recording)
{
    QTemporaryDir work;
    const QString name = QFileInfo(image).fileName();
    const QString backing = work.filePath(QStringLiteral("backing")), drive = work.filePath(QStringLiteral("drive")),
                  disc = work.filePath(QStringLiteral("disc")), log = work.filePath(QStringLiteral("reads"));
    QDir().mkpath(backing);
    QDir().mkpath(drive);
    QDir().mkpath(disc);
    // A copy: the test file system serves plain files, not links.
    QFile::copy(image, backing + QLatin1Char('/') + name);
    QFile rules(backing + QStringLiteral("/.rules"));
    rules.open(QIODevice::WriteOnly);
    rules.write(QStringLiteral(R"({"%1": {"rate": 3600000, "seek": 0.08, "log": "%2"}})").arg(name, log).toUtf8());
    rules.close();

    QProcess discfs;
    discfs.setStandardErrorFile(QProcess::nullDevice());
    // --cached: the kernel reads ahead and keeps what it read, as it does
    // from a real drive.
    discfs.start(QStringLiteral("/usr/bin/python3"),
                 {where.scripts + QStringLiteral("/discfs.py"), QStringLiteral("--cached"), backing, drive});
    std::optional<SlowStart> result;
    const QString served = drive + QLatin1Char('/') + name;
    QString loop;
    bool mounted = false;
    if (waitFor([&] { return QFile::exists(served); })) {
        if (mount == Mount::Fuseiso) {
            mounted = run(QStringLiteral("fuseiso"), {"-n", served, disc, "-o", "allow_other"});
        } else {
            QProcess losetup;
            losetup.start(QStringLiteral("losetup"), {"-f", "--show", "-r", served});
            losetup.waitForFinished(30000);
            loop = QString::fromLatin1(losetup.readAllStandardOutput()).trimmed();
            mounted = !loop.isEmpty() && run(QStringLiteral("mount"), {"-t", "squashfs", "-o", "ro", loop, disc});
        }
    }
    if (mounted && waitFor([&] { return QFile::exists(disc + QStringLiteral("/autorun.sh")); })) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheDir);
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (!where.busAddress.isEmpty()) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), where.busAddress);
            environment.insert(QStringLiteral("MAPWAIT_SIGN_CLASS"), QStringLiteral("Dunst"));
        }
        QString program = disc + QStringLiteral("/autorun.sh");
        if (what == Run::AutorunBare) {
            program = where.inRootfs;
            environment.insert(QStringLiteral("LUMETRA_ROOTFS"), where.rootfs);
            environment.insert(QStringLiteral("LUMETRA_DISC_MOUNT"), disc);
            environment.insert(QStringLiteral("LUMETRA_DISC_PATH"), QStringLiteral("/media/user/LUMETRA"));
        }
        dropCaches();
        if (warm)
            start(program, QStringLiteral("/"), environment, nullptr);
        QFile::remove(log);
        const Started started = what == Run::Autorun || what == Run::AutorunBare
                                    ? start(program, QStringLiteral("/"), environment, &recording)
                                    : unpackAlone(disc, what);
        SlowStart slow{started, readsIn(log), {}};
        QFile logFile(log);
        if (logFile.open(QIODevice::ReadOnly))
            slow.log = logFile.readAll();
        if (slow.started.windowMs >= 0)
            result = slow;
    }
    if (mounted) {
        // The player's last files, and the unpacker's watcher, which runs from
        // the disc until it has removed the memory folder, may still hold it
        // for a moment.
        const QString unmount = mount == Mount::Fuseiso ? QStringLiteral("fusermount") : QStringLiteral("umount");
        const QStringList arguments = mount == Mount::Fuseiso ? QStringList{"-u", disc} : QStringList{disc};
        for (int i = 0; i < 50 && QProcess::execute(unmount, arguments) != 0; ++i)
            QThread::msleep(100);
    }
    if (!loop.isEmpty())
        QProcess::execute(QStringLiteral("losetup"), {"-d", loop});
    // The file system unmounts itself when it is ended.
    discfs.terminate();
    discfs.waitForFinished(5000);
    return result;
}

// The disc's files, in the disc's order, as a squashfs image for the
// kernel's mount: empty when squashfs-tools are missing.
QString kernelImage(const QString &image, const QString &folder)
{
    const QString tree = folder + QStringLiteral("/tree"), sortFile = folder + QStringLiteral("/sort"),
                  out = folder + QStringLiteral("/lumetra.sqfs");
    if (QStandardPaths::findExecutable(QStringLiteral("mksquashfs")).isEmpty()
        || !run(QStringLiteral("xorriso"), {"-osirrox", "on", "-indev", image, "-extract", "/", tree}))
        return {};
    // Taken off the disc read-only: writable again, so that the folder can be removed.
    QProcess::execute(QStringLiteral("chmod"), {"-R", "u+w", tree});
    // The same archives in zstd, at the level and window that compress them best.
    if (!run(QStringLiteral("sh"), {"-c", "mkdir \"$1/start-zstd\" && cd \"$1/start\" && for s in *.tar.xz; do "
                                         "xz -dc \"$s\" | zstd -q -19 --long=27 -o \"../start-zstd/${s%.xz}.zst\" || exit 1; done",
                                   "zstd", tree + QStringLiteral("/player")}))
        return {};
    // The start set first, in its order, as on the disc.
    QFile list(tree + QStringLiteral("/player/STARTSET")), sort(sortFile);
    if (!list.open(QIODevice::ReadOnly) || !sort.open(QIODevice::WriteOnly))
        return {};
    int priority = 32000;
    const QList<QByteArray> listed = list.readAll().split('\n');
    for (const QByteArray &line : listed) {
        if (!line.isEmpty())
            sort.write("player/" + line + ' ' + QByteArray::number(priority--) + '\n');
    }
    // The zstd copies next, in the same order, so that theirs is the same sweep.
    for (const QByteArray &line : listed) {
        if (line.startsWith("start/") && line.endsWith(".tar.xz"))
            sort.write("player/start-zstd/" + line.mid(6).chopped(3) + ".zst " + QByteArray::number(priority--) + '\n');
    }
    sort.close();
    // Stored as on the disc: its files uncompressed, the streams as they are,
    // each file in one piece in its place. (By default squashfs packs the
    // files smaller than a block into blocks of their own, written where one
    // fills: the manifest and the small libraries' streams lay far out of
    // the disc's order, and a start sought to them.)
    if (!run(QStringLiteral("mksquashfs"), {tree, out, "-noD", "-noF", "-no-fragments", "-b", "131072", "-sort", sortFile,
                                            "-noappend", "-quiet", "-no-progress"}))
        return {};
    QDir(tree).removeRecursively();
    return out;
}

struct FileOnDisc {
    qint64 start = 0;
    qint64 size = 0;
    QString path;
};

// Where each file lies in the image.
std::vector<FileOnDisc> filesOn(const QString &image)
{
    QProcess xorriso;
    xorriso.start(QStringLiteral("xorriso"), {"-indev", image, "-find", "/", "-type", "f", "-exec", "report_lba"});
    xorriso.waitForFinished(60000);
    std::vector<FileOnDisc> files;
    static const QRegularExpression line(QStringLiteral("File data lba:\\s*\\d+\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,.*'(.*)'$"));
    for (const QString &text : QString::fromUtf8(xorriso.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto match = line.match(text);
        if (match.hasMatch())
            files.push_back({match.captured(1).toLongLong() * 2048, match.captured(2).toLongLong() * 2048, match.captured(3)});
    }
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    return files;
}

// What a start read from the disc, file by file, the most first.
void printWhatWasRead(const QByteArray &log, const std::vector<FileOnDisc> &files)
{
    std::map<QString, std::pair<qint64, int>> perFile;
    for (const QByteArray &line : log.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        const qint64 offset = fields[0].toLongLong();
        auto it = std::upper_bound(files.begin(), files.end(), offset, [](qint64 o, const auto &f) { return o < f.start; });
        const QString name = it != files.begin() && offset < std::prev(it)->start + std::prev(it)->size
                                 ? std::prev(it)->path
                                 : QStringLiteral("(directories, headers)");
        perFile[name].first += fields[1].toLongLong();
        ++perFile[name].second;
    }
    std::vector<std::pair<QString, std::pair<qint64, int>>> rows(perFile.begin(), perFile.end());
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.first > b.second.first; });
    std::printf("  read at the first start, by file (%zu files), the most first:\n", rows.size());
    for (size_t i = 0; i < rows.size() && i < 12; ++i)
        std::printf("    %6.2f MB in %3d reads  %s\n", rows[i].second.first / 1e6, rows[i].second.second,
                    qPrintable(rows[i].first));
}

void printRow(const char *name, const std::vector<SlowStart> &starts, bool sound)
{
    std::vector<double> window, heard, bytes, reads, seeks, sign, signGone;
    for (const SlowStart &slow : starts) {
        window.push_back(slow.started.windowMs / 1000);
        if (slow.started.soundMs)
            heard.push_back(*slow.started.soundMs / 1000);
        if (slow.started.signMs)
            sign.push_back(*slow.started.signMs / 1000);
        if (slow.started.signGoneMs)
            signGone.push_back(*slow.started.signGoneMs / 1000);
        bytes.push_back(slow.reads.bytes / 1e6);
        reads.push_back(slow.reads.reads);
        seeks.push_back(slow.reads.seeks);
    }
    if (starts.empty()) {
        std::printf("  %-34s no start\n", name);
        return;
    }
    std::printf("  %-34s %8.2f s ", name, median(window));
    if (sound)
        std::printf("%10.2f s", median(heard));
    else
        std::printf("%12s", "");
    std::printf(" %7.1f MB %7.0f %6.0f\n", median(bytes), median(reads), median(seeks));
    if (!sign.empty() || !signGone.empty())
        std::printf("  %-34s first sign %.2f s (%zu of %zu starts), taken away at %.2f s (%zu of %zu)\n", "", median(sign),
                    sign.size(), starts.size(), median(signGone), signGone.size(), starts.size());
}

void slowDisc(const QString &image, const Where &where, int runs)
{
    SoundRecording recording;
    if (!recording.start()) {
        std::fprintf(stderr, "no recording: %s\n", qPrintable(recording.error()));
        return;
    }
    QTemporaryDir work;
    const QString kernel = kernelImage(image, work.path());
    std::printf("\nFrom a 24x drive (3.6 MB/s, 80 ms a seek), caches dropped, %d runs: medians\n", runs);
    std::printf("  %-34s %10s %12s %10s %7s %6s\n", "", "window", "start-up", "read", "reads", "seeks");
    std::printf("  %-34s %10s %12s %10s %7s %6s\n", "", "", "sound", "", "", "");
    QByteArray firstLog;
    struct Row {
        const char *name;
        Mount mount;
        Run what;
        bool keepCache = false;
        bool notifier = false;
        bool warm = false;
    };
    const Row rows[] = {
        {"fuseiso, empty cache (first time)", Mount::Fuseiso, Run::Autorun},
        {"fuseiso, cache kept", Mount::Fuseiso, Run::Autorun, true},
        {"kernel, empty cache (first time)", Mount::Kernel, Run::Autorun},
        {"kernel, a notification service", Mount::Kernel, Run::Autorun, false, true},
        {"kernel, bare system, empty cache", Mount::Kernel, Run::AutorunBare},
        {"kernel, second start, caches kept", Mount::Kernel, Run::Autorun, true, false, true},
        {"kernel, unpacking alone: xz", Mount::Kernel, Run::UnpackXz},
        {"kernel, unpacking alone: zstd", Mount::Kernel, Run::UnpackZstd},
    };
    const QRegularExpression onlyRows(qEnvironmentVariable("LUMETRA_BENCH_ROWS"));
    const QString readsFolder = qEnvironmentVariable("LUMETRA_BENCH_READS");
    for (const Row &row : rows) {
        if (!onlyRows.match(QString::fromLatin1(row.name)).hasMatch())
            continue;
        if (row.mount == Mount::Kernel && kernel.isEmpty()) {
            std::printf("  %-34s not measured: mksquashfs is missing (squashfs-tools)\n", row.name);
            continue;
        }
        if (row.what == Run::AutorunBare && !QFile::exists(where.rootfs + QStringLiteral("/etc/debian_version"))) {
            std::printf("  %-34s not measured: no minimal Debian (tests/cd/make-rootfs.sh)\n", row.name);
            continue;
        }
        if (row.notifier && where.busAddress.isEmpty()) {
            std::printf("  %-34s not measured: no notification service (dunst)\n", row.name);
            continue;
        }
        Where here = where;
        if (!row.notifier)
            here.busAddress.clear();
        const QString &disc = row.mount == Mount::Kernel ? kernel : image;
        std::vector<SlowStart> starts;
        QTemporaryDir cache;
        for (int i = 0; i < runs; ++i) {
            if (!row.keepCache) {
                QDir(cache.path()).removeRecursively();
                QDir().mkpath(cache.path());
            } else if (i == 0 && !row.warm) {
                startFromSlowDisc(disc, row.mount, row.what, false, cache.path(), here, recording); // fills the cache
            }
            if (const auto slow = startFromSlowDisc(disc, row.mount, row.what, row.warm, cache.path(), here, recording)) {
                if (firstLog.isEmpty() && row.mount == Mount::Fuseiso) // read by the image's places
                    firstLog = slow->log;
                starts.push_back(*slow);
            }
            QThread::msleep(500);
        }
        printRow(row.name, starts, row.what == Run::Autorun || row.what == Run::AutorunBare);
        if (!readsFolder.isEmpty() && !starts.empty()) {
            static const QRegularExpression notWord(QStringLiteral("[^a-z0-9]+"));
            QFile reads(readsFolder + QLatin1Char('/') + QString::fromLatin1(row.name).replace(notWord, QStringLiteral("-")));
            if (reads.open(QIODevice::WriteOnly))
                reads.write(starts.front().log);
        }
    }
    if (!firstLog.isEmpty())
        printWhatWasRead(firstLog, filesOn(image));
}

// --- warm ------------------------------------------------------------------------

void warm(const QString &playerDir, const QString &installed, const QString &tracks, const QString &autorun, int runs)
{
    QTemporaryDir work;
    const QString disc = work.filePath(QStringLiteral("disc")), cd = work.filePath(QStringLiteral("cd"));
    QDir().mkpath(cd + QStringLiteral("/player"));
    QDir().mkpath(disc);
    QFile::link(playerDir, disc + QStringLiteral("/player"));
    QFile::copy(autorun, disc + QStringLiteral("/autorun.sh"));
    for (const QString &root : {disc, cd}) {
        QDir().mkpath(root + QStringLiteral("/Lumetra"));
        for (const QString &name : QDir(tracks).entryList({QStringLiteral("*.mp3")}, QDir::Files))
            QFile::copy(tracks + QLatin1Char('/') + name, root + QStringLiteral("/Lumetra/") + name);
    }
    QTemporaryDir cache;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    std::vector<double> discWindow, discRss, installedWindow, installedRss;
    for (int run = 0; run <= runs; ++run) {
        const Started fromFolder = start(disc + QStringLiteral("/autorun.sh"), QStringLiteral("/"), environment, nullptr);
        const Started fromInstall = start(installed, cd + QStringLiteral("/player"), environment, nullptr);
        if (run == 0)
            continue; // warms both up
        discWindow.push_back(fromFolder.windowMs);
        discRss.push_back(fromFolder.rssMb);
        installedWindow.push_back(fromInstall.windowMs);
        installedRss.push_back(fromInstall.rssMb);
    }
    std::printf("\nWarm, from a local folder, %d runs: medians      exec to window   memory 3 s after exec\n", runs);
    std::printf("  the installed build                          %8.1f ms   %8.1f MB\n", median(installedWindow),
                median(installedRss));
    std::printf("  the disc's player folder (autorun.sh)       %8.1f ms   %8.1f MB\n", median(discWindow),
                median(discRss));
    std::printf("  ratio (goal: 1.05 at most)                   %8.2fx   %8.2fx\n",
                median(discWindow) / median(installedWindow), median(discRss) / median(installedRss));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: bench_disc IMAGE PLAYER_DIR INSTALLED_LUMETRA TRACKS [RUNS [ROOTFS]]\n");
        return 2;
    }
    const QString image = arguments[1], playerDir = arguments[2], installed = arguments[3], tracks = arguments[4];
    const int runs = arguments.value(5, QStringLiteral("5")).toInt();
    const Where where{QStringLiteral(LUMETRA_SOURCE_DIR "/tests/support"), arguments.value(6),
                      QStringLiteral(LUMETRA_SOURCE_DIR "/tests/cd/in-rootfs.sh"),
                      qEnvironmentVariable("LUMETRA_BENCH_NOTIFY_BUS")};
    const bool everything = qEnvironmentVariableIsEmpty("LUMETRA_BENCH_ROWS");
    if (everything)
        printSizes(image, playerDir);
    const PrivateSoundServer server;
    if (!server.running()) {
        std::fprintf(stderr, "no sound server\n");
        return 1;
    }
    slowDisc(image, where, runs);
    if (everything)
        warm(playerDir, installed, tracks, QStringLiteral(LUMETRA_SOURCE_DIR "/tools/cd/autorun.sh"), runs);
    return 0;
}
