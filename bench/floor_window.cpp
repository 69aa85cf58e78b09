// The start-up floor: a bare Qt 6 window of the main window's size, and
// nothing else. The start-up benchmark measures the player against it.
// Given "tick", the window also runs an empty 100 ms timer: the floor of
// what the player's progress timer costs while idle.
//
// Usage: bench_floor_window [tick]
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor window"));
    window.resize(329, 386);
    QTimer timer;
    if (argc > 1 && qstrcmp(argv[1], "tick") == 0) {
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, &window, [] {});
        timer.start();
    }
    window.show();
    return app.exec();
}
