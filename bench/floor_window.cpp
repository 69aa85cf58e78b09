// The start-up floor: a bare Qt 6 window of the main window's size, and
// nothing else. The start-up benchmark measures the player against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor window"));
    window.resize(329, 386);
    window.show();
    return app.exec();
}
