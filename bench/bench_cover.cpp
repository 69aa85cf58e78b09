// How long the window's thread is held while a track with a large cover
// picture is chosen and its cover handled for the media controls (on a
// private session bus, dbus-daemon, stopped by its pid). For each size it
// prints: the choice itself (the file's open, in which GStreamer reads the
// tag), the longest the window's thread was held from the end of the choice
// until the cover's copy was told (a 1 ms timer on that thread, its longest
// gap), the longest call of a client reading Metadata over the bus from
// before the choice until then, and when the copy was told; first the same
// for a second with nothing chosen. Goal: under 50 ms held for a 50 MB
// cover.
//
// Usage: bench_cover [MB...]   (default 50 15 1)

#include "support/id3tag.h"
#include "linux/toolkit/widget.h"

#include "app/application.h"
#include "app/form2.h"
#include "linux/shell/mpris.h"
#include "skin/form1.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

bool makeTone(const QString &path)
{
    const QStringList args{QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("num-buffers=30"),
                           QStringLiteral("samplesperbuffer=4410"), QStringLiteral("!"),
                           QStringLiteral("audio/x-raw,rate=44100,channels=1"), QStringLiteral("!"),
                           QStringLiteral("lamemp3enc"), QStringLiteral("!"), QStringLiteral("xingmux"),
                           QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path};
    return QProcess::execute(QStringLiteral("gst-launch-1.0"), args) == 0;
}

bool writeTrack(const QString &path, const QByteArray &audio, const QByteArray &picture)
{
    QFile track(path);
    const QByteArray tag = id3::tag(id3::pictureFrame("image/png", picture));
    return track.open(QIODevice::WriteOnly) && track.write(tag) == tag.size() && track.write(audio) == audio.size();
}

// The longest gap between the ticks of a 1 ms timer on the window's thread.
class HeldProbe {
public:
    HeldProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestNs_ = std::max(longestNs_, sinceTick_.nsecsElapsed());
            sinceTick_.start();
        });
    }
    void restart()
    {
        longestNs_ = 0;
        sinceTick_.start();
        timer_.start();
    }
    double longestMs() const { return double(longestNs_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestNs_ = 0;
};

// A client reading Metadata over the bus again and again, on a thread of
// its own, as a desktop's panel would.
class BusReader {
public:
    BusReader(const QString &address, const QString &service)
    {
        thread_ = std::thread([this, address, service] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("reader"));
            QDBusMessage get = QDBusMessage::createMethodCall(service, MprisService::ObjectPath,
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Metadata");
            while (!stop_) {
                QElapsedTimer call;
                call.start();
                bus.call(get);
                qint64 longest = longestNs_;
                while (call.nsecsElapsed() > longest && !longestNs_.compare_exchange_weak(longest, call.nsecsElapsed())) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~BusReader()
    {
        stop_ = true;
        thread_.join();
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }
    void restart() { longestNs_ = 0; }
    double longestMs() const { return double(longestNs_) / 1e6; }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> longestNs_{0};
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizesMb;
    for (int i = 1; i < argc; ++i)
        sizesMb.append(std::max(1, atoi(argv[i])));
    if (sizesMb.isEmpty())
        sizesMb = {50, 15, 1};

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!bus.waitForStarted() || !bus.waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon could not start (scripts/setup.sh test installs dbus)\n");
        return 1;
    }
    const QString address = QString::fromUtf8(bus.readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("player"));
    QDir(root.path()).mkpath(QStringLiteral("Lumetra"));
    QDir(root.path()).mkpath(QStringLiteral("cache"));
    qputenv("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")).toUtf8());
    const QString tone = root.filePath(QStringLiteral("tone.mp3"));
    QFile toneFile(tone);
    if (!makeTone(tone) || !toneFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "gst-launch-1.0 could not make the test track\n");
        return 1;
    }
    const QByteArray audio = toneFile.readAll();
    for (int i = 0; i < sizesMb.size(); ++i) {
        const QString name = root.filePath(QStringLiteral("Lumetra/%1 cover.mp3").arg(i, 2, 10, QLatin1Char('0')));
        if (!writeTrack(name, audio, id3::paddedPicture(qsizetype(sizesMb[i]) * 1024 * 1024, i + 1))) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(name));
            return 1;
        }
    }
    QDir::setCurrent(root.filePath(QStringLiteral("player")));

    TApplication application;
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    Form1->Show();
    if (!QTest::qWaitForWindowActive(qtWidget(Form1)))
        std::fprintf(stderr, "the main window did not become active\n");
    auto controls = std::make_unique<MprisService>(*Form1);
    controls->start();
    if (!QTest::qWaitFor([&] { return !controls->serviceName().isEmpty(); }, 10000)) {
        std::fprintf(stderr, "the media controls did not start serving\n");
        return 1;
    }
    QTest::qWait(1500); // the start-up sound

    HeldProbe held;
    BusReader reader(address, controls->serviceName());
    // What the probe finds with nothing chosen: the floor of the figures.
    held.restart();
    reader.restart();
    QTest::qWait(1000);
    std::printf("nothing chosen, 1 s: window's thread held at most %6.1f ms; longest Metadata call %7.1f ms\n",
                held.longestMs(), reader.longestMs());
    for (int i = 0; i < sizesMb.size(); ++i) {
        QSignalSpy copied(&controls->covers(), &MprisCovers::copied);
        QTest::qWait(200);
        reader.restart();
        QElapsedTimer clock;
        clock.start();
        Form1->ListBox1->choose(i);
        const double choiceMs = double(clock.nsecsElapsed()) / 1e6;
        held.restart();
        // A picture larger than any cover is not copied: nothing to wait for.
        const bool copies = qsizetype(sizesMb[i]) * 1024 * 1024 <= TrackTags::largestPicture;
        const bool told = !copies || copied.wait(30000);
        const double toldMs = double(clock.nsecsElapsed()) / 1e6;
        QTest::qWait(300);
        std::printf("%3d MB cover: choice (open, tag read) %7.1f ms; window's thread then held at most %6.1f ms; "
                    "longest Metadata call %7.1f ms; cover %s\n",
                    sizesMb[i], choiceMs, held.longestMs(), reader.longestMs(),
                    !copies ? "not copied (larger than any cover)"
                    : told  ? qPrintable(QStringLiteral("copy told %1 ms after the click").arg(toldMs, 0, 'f', 1))
                            : "copy never told");
    }
    controls.reset();
    bus.terminate();
    bus.waitForFinished();
    return 0;
}
