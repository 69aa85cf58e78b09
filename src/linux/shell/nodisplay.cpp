#include "nodisplay.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// What Qt says while it opens the display, held back: on failure its lines
// would only repeat the one that counts; on success they are said as usual.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;

// The one fatal error while the application object is made is the display
// (its platform plugin) that could not be opened.
[[noreturn]] void noDisplay()
{
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    QByteArray named = x11.isEmpty() ? QByteArray("DISPLAY is not set") : "DISPLAY=" + x11;
    if (!wayland.isEmpty())
        named += ", WAYLAND_DISPLAY=" + wayland;
    std::fprintf(stderr, "lumetra: no display could be opened (%s)\n", named.constData());
    std::fflush(stderr);
    // Nothing of the program exists yet that would need to end in order.
    std::_Exit(1);
}

void holdWhileOpening(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        noDisplay();
    const std::lock_guard lock(heldMutex);
    held.push_back({type, QByteArray(context.category ? context.category : "default"), text});
}

void sayHeld()
{
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        messages.swap(held);
    }
    for (const HeldMessage &message : messages) {
        const QMessageLogger logger(nullptr, 0, nullptr, message.category.constData());
        switch (message.type) {
        case QtDebugMsg:
            logger.debug("%s", qUtf8Printable(message.text));
            break;
        case QtInfoMsg:
            logger.info("%s", qUtf8Printable(message.text));
            break;
        case QtWarningMsg:
            logger.warning("%s", qUtf8Printable(message.text));
            break;
        default:
            logger.critical("%s", qUtf8Printable(message.text));
            break;
        }
    }
}

} // namespace

std::unique_ptr<QApplication> openDisplay(int &argc, char **argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileOpening);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    sayHeld();
    return application;
}
