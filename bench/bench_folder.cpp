// Prints how a large track folder is listed: the time of the activation
// that lists it, the time of one that finds nothing new, and the resident
// memory that the listing adds, for folders of growing size.
//
// Usage: bench_folder [largest count, default 100000]

#include "app/application.h"
#include "linux/toolkit/widget.h"
#include "app/form2.h"
#include "skin/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double millisecondsOf(void (*body)())
{
    QElapsedTimer clock;
    clock.start();
    body();
    return clock.nsecsElapsed() / 1e6;
}

void makeNames(const QString &folder, int from, int to)
{
    for (int i = from; i < to; ++i) {
        const QByteArray name = QFile::encodeName(folder + QStringLiteral("/Трек %1 — запис.mp3").arg(i, 6, 10, QLatin1Char('0')));
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int largest = argc > 1 ? std::max(10, atoi(argv[1])) : 100000;

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("player"));
    QDir(root.path()).mkpath(QStringLiteral("Lumetra"));
    const QString tracks = root.path() + QStringLiteral("/Lumetra");
    QDir::setCurrent(root.path() + QStringLiteral("/player"));

    TApplication application;
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    Form1->Show();
    if (!QTest::qWaitForWindowActive(qtWidget(Form1))) {
        std::fprintf(stderr, "the main window did not become active\n");
        return 1;
    }
    QTest::qWait(100);

    std::printf("%10s %14s %16s %14s %12s\n", "names", "listing (ms)", "again (ms)", "memory (KiB)", "per name (B)");
    int made = 0;
    for (int count = largest / 100; count <= largest; count *= 10) {
        makeNames(tracks, made, count);
        made = count;
        Form1->ListBox1->Clear();
        QTest::qWait(50);
        const long before = residentKiB();
        const double listing = millisecondsOf([] { Form1->FormActivate(Form1); });
        // What a user waits for: the list drawn with its new entries.
        QTest::qWait(50);
        const long after = residentKiB();
        const double again = millisecondsOf([] { Form1->FormActivate(Form1); });
        std::printf("%10d %14.1f %16.1f %14ld %12.0f\n", Form1->ListBox1->Count(), listing, again,
                    after - before, (after - before) * 1024.0 / count);
    }
    return 0;
}
