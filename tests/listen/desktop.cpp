/*
 * Runs the X command line tools and turns their printed answers into window ids, places and sizes,
 * on which the classes at the end build. A command that fails or prints nothing gives an empty
 * string, which the readers pass on as "no such window" or as zeros. ProgramOnDisplay launches the
 * program, waits for its main window and keeps that window's id and corner for the later clicks.
 * Failures are mostly reported through QTest macros, which leave just the function they stand in,
 * so a caller that must not go on has to ask QTest::currentTestFailed().
 */
#include "desktop.h"

#include "recording.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMultiHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTest>

QString runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A command that cannot start ends this wait at once and leaves the output empty. One that is
    // still running after 10 s is killed when `process` is destroyed, and what it had printed so
    // far is returned.
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool windowManagerRuns()
{
    const QString check = runCommand(QStringLiteral("xprop"), {"-root", "-notype", "_NET_SUPPORTING_WM_CHECK"});
    // The property can outlive the window manager that set it, so the id alone proves nothing:
    // xwininfo must also find the window it names.
    const auto match = QRegularExpression(QStringLiteral("(0x[0-9a-f]+)")).match(check);
    return match.hasMatch()
           && QProcess::execute(QStringLiteral("sh"),
                                {"-c", "xwininfo -id " + match.captured(1) + " >/dev/null 2>&1"})
                  == 0;
}

QString findWindow(qint64 pid, const QString &name)
{
    // xdotool prints one id per line; the first is taken, and no match gives an empty string.
    return runCommand(QStringLiteral("xdotool"),
                      {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", name})
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed();
}

QStringList windowsOf(qint64 pid)
{
    return runCommand(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {
int windowField(const QString &info, const char *name)
{
    // A field that is not in the text reads as 0, so a window that is gone appears to stand at (0,
    // 0) with size 0 x 0.
    return QRegularExpression(QStringLiteral("%1: *(-?\\d+)").arg(QLatin1String(name))).match(info).captured(1).toInt();
}
} // namespace

QPoint clientCorner(const QString &window)
{
    const QString info = runCommand(QStringLiteral("xwininfo"), {"-id", window});
    return {windowField(info, "Absolute upper-left X"), windowField(info, "Absolute upper-left Y")};
}

QSize clientSize(const QString &window)
{
    const QString info = runCommand(QStringLiteral("xwininfo"), {"-id", window});
    return {windowField(info, "Width"), windowField(info, "Height")};
}

QString activeWindow()
{
    return runCommand(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed();
}

QPoint pointerPlace()
{
    const QString shell = runCommand(QStringLiteral("xdotool"), {"getmouselocation", "--shell"});
    // The output has one NAME=value pair per line, hence the multiline anchors: "X=164" and "Y=60"
    // on lines of their own give (164, 60).
    const auto field = [&shell](const char *name) {
        return QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption)
            .match(shell)
            .captured(1)
            .toInt();
    };
    return {field("X"), field("Y")};
}

void movePointer(QPoint screen)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {"mousemove", "--sync", QString::number(screen.x()), QString::number(screen.y())});
    // The X server queues the motion for the program ahead of any later
    // click or key, so the move is done once the server has the pointer
    // there.
    QTRY_COMPARE_WITH_TIMEOUT(pointerPlace(), screen, 5000);
}

void moveTo(QPoint screen)
{
    if (pointerPlace() != screen)
        movePointer(screen);
}

std::chrono::steady_clock::time_point click()
{
    // Taken before xdotool starts, so a delay measured from it includes the tool's own running
    // time and is never too short.
    const auto before = std::chrono::steady_clock::now();
    QProcess::execute(QStringLiteral("xdotool"), {"click", "1"});
    return before;
}

void pressKey(const QString &key)
{
    QProcess::execute(QStringLiteral("xdotool"), {"key", key});
}

void ProgramOnDisplay::setEnvironment(const QString &name, const std::optional<QString> &value)
{
    // Entries stay for later launches too. They are applied in order, so the last one for a name
    // wins.
    environment_.emplace_back(name, value);
}

void ProgramOnDisplay::start(const QString &executable, const QString &workingDir, const QString &runtimeDir,
                             const QStringList &arguments)
{
    launch(executable, workingDir, runtimeDir, arguments);
    // A failed QVERIFY in launch() returns from launch() only; without this check the wait for a
    // window would run its full 30 s for a program that never started.
    if (!QTest::currentTestFailed())
        waitForMainWindow();
}

void ProgramOnDisplay::launch(const QString &executable, const QString &workingDir, const QString &runtimeDir,
                              const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    // Applied after the two settings above, so a test can replace or remove those as well.
    for (const auto &[name, value] : environment_) {
        if (value)
            environment.insert(name, *value);
        else
            environment.remove(name);
    }
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(workingDir);
    // process_ is used again by each launch and keeps its settings, so both branches set the
    // channel mode and the file. Append lets several launches gather in one file.
    if (errorFile_.isEmpty()) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardErrorFile(QString());
    } else {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardErrorFile(errorFile_, QIODevice::Append);
    }
    // Dated before the process is created, so the start-up time includes that. The old window id
    // is dropped so that a window of the previous run is not taken for this one's.
    launched_ = std::chrono::steady_clock::now();
    mainWindow_.clear();
    process_.start(executable, arguments);
    QVERIFY(process_.waitForStarted());
}

void ProgramOnDisplay::waitForMainWindow()
{
    // The window is seen by the look that found it, and dated when that
    // look returned: a further look, as QTRY_VERIFY takes after its loop,
    // would add its own time on a loaded machine.
    const auto deadline = launched_ + std::chrono::seconds(30);
    // The 30 s count from the launch, not from this call, but the display is looked at once even
    // when they have passed.
    while ((mainWindow_ = findWindow(pid(), QStringLiteral("^Lumetra"))).isEmpty()) {
        if (std::chrono::steady_clock::now() > deadline)
            QFAIL("no window of the program within 30 s");
        QTest::qWait(20);
    }
    windowSeen_ = std::chrono::steady_clock::now();
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), mainWindow_, 30000);
    // Read once, when the window is active. Clicks that add to corner_ rely on the window staying
    // where it is.
    corner_ = clientCorner(mainWindow_);
}

void ProgramOnDisplay::stop()
{
    // Makes a second call harmless; the destructor calls stop() too.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // The program gets 5 s to end by itself before it is killed. The last wait collects a killed
    // process and returns at once for one that has already ended.
    if (!process_.waitForFinished(5000))
        process_.kill();
    process_.waitForFinished(5000);
}

std::optional<int> ProgramOnDisplay::waitForExit(std::chrono::milliseconds timeout)
{
    // The state is asked first because waitForFinished() also returns false for a process that has
    // already ended.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(int(timeout.count())))
        return std::nullopt;
    if (process_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process_.exitCode();
}

void ProgramOnDisplay::expectExit(std::chrono::milliseconds timeout, int code, const QString &after)
{
    const std::optional<int> exitCode = waitForExit(timeout);
    if (!exitCode) {
        // No exit code has two causes, told apart by the state: the program crashed or was killed,
        // or it still runs. A timeout of 2500 ms is shown as 2.5 s.
        const QString what = process_.state() == QProcess::NotRunning
                                 ? QStringLiteral("ended abnormally (%1)").arg(process_.exitCode())
                                 : QStringLiteral("still runs %1 s after %2").arg(timeout.count() / 1000.0).arg(after);
        QFAIL(qPrintable(QStringLiteral("the program %1\n%2").arg(what, seen())));
    }
    QCOMPARE(*exitCode, code);
}

void ProgramOnDisplay::closeMainWindow()
{
    // The close request is addressed to the window manager, so without one nothing would act on
    // it.
    QVERIFY2(windowManagerRuns(), "no window manager serves the display");
    QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-c", mainWindow_}), 0);
}

namespace {
// The process and every process below it, read from /proc.
QList<qint64> processTree(qint64 top)
{
    QMultiHash<qint64, qint64> children;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : all) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Skips entries that are not processes, and processes that ended since the folder was
        // listed.
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // After the command's name in parentheses: the state, then the parent.
        const QByteArray line = stat.readAll();
        // The name may itself hold spaces and parentheses, so the split starts after the last one:
        // "812 (my (x)) S 640 ..." gives "S" and "640", and 812 is stored as a child of 640.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), pid);
    }
    QList<qint64> tree{top};
    // The list grows while it is walked: each process adds its children at the end, and their turn
    // comes later. An index stays valid through that growth, where an iterator might not.
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.values(tree[i]);
    return tree;
}

QString describedWindow(const QString &window)
{
    if (window.isEmpty())
        return QStringLiteral("none");
    return QStringLiteral("%1 \"%2\" of process %3")
        .arg(window, runCommand(QStringLiteral("xdotool"), {"getwindowname", window}).trimmed(),
             runCommand(QStringLiteral("xdotool"), {"getwindowpid", window}).trimmed());
}
} // namespace

QString ProgramOnDisplay::seen() const
{
    QString report;
    const QString mainState = mainWindow_.isEmpty()
                                  ? QStringLiteral("never found")
                                  : QRegularExpression(QStringLiteral("Map State: *(\\w+)"))
                                        .match(runCommand(QStringLiteral("xwininfo"), {"-id", mainWindow_}))
                                        .captured(1);
    // No map state for a known id means that xwininfo no longer finds the window.
    report += QStringLiteral("main window %1: %2\n").arg(mainWindow_, mainState.isEmpty() ? "gone" : mainState);
    report += QStringLiteral("focus: %1\n").arg(describedWindow(activeWindow()));
    report += QStringLiteral("windows of the program: %1\n").arg(windowsOf(pid()).join(QLatin1Char(' ')));
    report += QStringLiteral("window manager: %1\n").arg(windowManagerRuns() ? "serves" : "none");
    if (process_.state() == QProcess::NotRunning)
        return report + QStringLiteral("the program has ended\n");
    for (const qint64 process : processTree(pid())) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(process));
        // The kernel separates the arguments with zero bytes; they become spaces here.
        const QByteArray name = command.open(QIODevice::ReadOnly) ? command.readAll().replace('\0', ' ') : "?";
        QProcess debugger;
        debugger.start(QStringLiteral("gdb"), {"-batch", "-nx", "-p", QString::number(process), "-ex",
                                               "thread apply all bt 25"});
        // gdb halts the process while it reads the stacks and lets it run on when it detaches.
        // Each process may take up to 30 s, so a report on several can be slow.
        const QString stacks = !debugger.waitForStarted() ? QStringLiteral("(no stacks: no gdb)\n")
                               : !debugger.waitForFinished(30000)
                                   ? QStringLiteral("(no stacks: gdb did not answer)\n")
                                   : QString::fromUtf8(debugger.readAllStandardOutput());
        report += QStringLiteral("--- process %1: %2\n%3").arg(process).arg(QString::fromLocal8Bit(name).trimmed(), stacks);
    }
    return report;
}

std::chrono::steady_clock::time_point ProgramOnDisplay::showAndCloseInfoWindow()
{
    movePointer(corner_ + MainWindowPlace::displayPicture);
    click();
    QString info;
    // The QTRY macros return without a value, which this function cannot do, so they stand in a
    // lambda that returns nothing.
    const auto find = [&] {
        QTRY_VERIFY(!(info = findWindow(pid(), QStringLiteral("^Player$"))).isEmpty());
        QTRY_COMPARE(activeWindow(), info);
    };
    find();
    // The test has already failed here; the time returned only satisfies the signature.
    if (info.isEmpty())
        return std::chrono::steady_clock::now();
    movePointer(clientCorner(info) + QPoint(60, 30));
    return click();
}

QStringList ProgramOnDisplay::boxes() const
{
    QStringList windows = windowsOf(pid());
    // mainWindow_ is set by waitForMainWindow(); before that, a main window on the display counts
    // as a box.
    windows.removeAll(mainWindow_);
    const QString info = findWindow(pid(), QStringLiteral("^Player$"));
    if (!info.isEmpty())
        windows.removeAll(info);
    return windows;
}

QString ProgramOnDisplay::waitForBox(std::chrono::milliseconds within) const
{
    QStringList shown;
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until && (shown = boxes()).isEmpty())
        QTest::qWait(100);
    // value(0) gives an empty string when the list is empty, so running out of time needs no case
    // of its own.
    return shown.value(0);
}

void ProgramOnDisplay::closeBox(const QString &box, const QString &how) const
{
    // A key goes to the window that has the focus, so the box must be active first.
    QTRY_COMPARE(activeWindow(), box);
    if (how == QLatin1String("Return")) {
        pressKey(QStringLiteral("Return"));
    } else {
        // The box's one button stands at its lower right corner.
        const QSize size = clientSize(box);
        // For a box of 300 x 120 this is (248, 98) from its client corner.
        movePointer(clientCorner(box) + QPoint(size.width() - 52, size.height() - 22));
        click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(pid()).contains(box), 3000);
}

QString ListeningDesk::missing()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X display (scripts/test.sh starts one)");
    if (qEnvironmentVariableIsEmpty("LUMETRA_PULSE_SERVER"))
        return QStringLiteral("no sound server to listen to (scripts/test.sh starts one in LUMETRA_PULSE_SERVER)");
    return {};
}

void ListeningDesk::setUp(SoundRecording &recording)
{
    // The recorder, the keeper stream and the program all use this server.
    qputenv("PULSE_SERVER", qgetenv("LUMETRA_PULSE_SERVER"));
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    // A window manager that already runs is kept, since a display takes only one. One started here
    // needs time before it serves, hence the wait.
    if (!windowManagerRuns()) {
        windowManager_.start(QStringLiteral("openbox"), {});
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), 10000);
    }
}

void ListeningDesk::tearDown()
{
    // Ends only a window manager that setUp() started. The recording belongs to the caller and is
    // left alone.
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        windowManager_.waitForFinished(5000);
    }
}

void ListeningDesk::makeCdFolder(const QString &root, const QString &tracks)
{
    QDir cd(root);
    QVERIFY(cd.mkpath(QStringLiteral("player")) && cd.mkpath(QStringLiteral("Lumetra")));
    QVERIFY(cd.mkpath(QStringLiteral("runtime")));
    // A runtime folder has to be accessible to its owner alone (mode 0700).
    QFile::setPermissions(cd.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir source(tracks);
    const QStringList names = source.entryList({QStringLiteral("*.mp3")}, QDir::Files);
    QCOMPARE(names.size(), 2);
    // QFile::copy() does not overwrite, so `root` must not hold these tracks yet.
    for (const QString &name : names)
        QVERIFY(QFile::copy(source.filePath(name), cd.filePath(QStringLiteral("Lumetra/") + name)));
}
