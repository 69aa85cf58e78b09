// Starts a program and prints, as soon as it happens, how long it took from
// the exec to the mapping of the program's first top-level window (one whose
// _NET_WM_PID is the program's), then the program's process id. It then
// waits for the program and ends with its exit code, so the caller can
// measure the running program and still see how it ended. The program's
// own output goes to the standard error.
//
// Usage: bench_mapwait PROGRAM [ARGUMENTS...]
// Prints "<milliseconds> <pid>" on one line, or exits 125 when the program
// ended before mapping a window, 126 when there is no display. With
// MAPWAIT_SIGN_CLASS set, it also follows the windows of that class (a
// notification service's), shown by another process: the line then ends
// in the milliseconds to the first one's mapping (-1 for none), and a line
// "gone <milliseconds>" follows when the last one is taken away.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

pid_t windowPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply.get())));
}

bool isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Follows the top-level windows made after the start; true once one of the
// child's is mapped.
class MapWatch {
public:
    MapWatch(xcb_connection_t *connection, xcb_window_t root) : connection_(connection), root_(root)
    {
        pidAtom_ = atom(connection, "_NET_WM_PID");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }

    bool handle(xcb_generic_event_t *event, pid_t child)
    {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (created->parent != root_)
                return false;
            // The window may be mapped before this selection takes effect.
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, created->window, XCB_CW_EVENT_MASK, &mask);
            watched_.insert(created->window);
            return isOurs(created->window, child) && isViewable(connection_, created->window);
        }
        case XCB_MAP_NOTIFY: {
            auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
            return watched_.count(mapped->window) && isOurs(mapped->window, child);
        }
        default:
            return false;
        }
    }

private:
    bool isOurs(xcb_window_t window, pid_t child) { return windowPid(connection_, window, pidAtom_) == child; }

    xcb_connection_t *connection_;
    xcb_window_t root_;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    std::set<xcb_window_t> watched_;
};

// The windows of a class, shown by another program (a notification
// service's bubble), as they come and go.
class SignWatch {
public:
    SignWatch(xcb_connection_t *connection, const char *windowClass) : connection_(connection), class_(windowClass) {}

    // On a map or unmap below the root, which the root's selection reports.
    void handle(xcb_generic_event_t *event, double now)
    {
        if (!class_)
            return;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            if (ofClass(window)) {
                shown_.insert(window);
                if (firstMs_ < 0)
                    firstMs_ = now;
            }
        } else if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
            const xcb_window_t window = type == XCB_UNMAP_NOTIFY
                                            ? reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window
                                            : reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window;
            if (shown_.erase(window) && shown_.empty())
                goneMs_ = now;
        }
    }
    double firstMs() const { return firstMs_; }
    double goneMs() const { return shown_.empty() ? goneMs_ : -1; }

private:
    bool ofClass(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
        if (!reply)
            return false;
        const char *value = static_cast<const char *>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        for (int at = 0; at < length; at += int(strnlen(value + at, size_t(length - at))) + 1) {
            if (std::strncmp(value + at, class_, size_t(length - at)) == 0)
                return true;
        }
        return false;
    }

    xcb_connection_t *connection_;
    const char *class_;
    std::set<xcb_window_t> shown_;
    double firstMs_ = -1;
    double goneMs_ = -1;
};

int exitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_mapwait PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 126;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    MapWatch watch(connection, screens.data->root);
    SignWatch sign(connection, std::getenv("MAPWAIT_SIGN_CLASS"));

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        // Our output is the caller's figure only.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    // Waits for the window, and gives up when the program ends first or
    // after half a minute (MAPWAIT_SECONDS, for a program started from a
    // slow disc).
    const char *limit = std::getenv("MAPWAIT_SECONDS");
    const double limitMs = limit ? std::atof(limit) * 1000 : 30000;
    bool mapped = false;
    bool ended = false;
    int status = 0;
    pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!mapped && !ended && nowMs() - start < limitMs && !xcb_connection_has_error(connection)) {
        while (!mapped) {
            std::unique_ptr<xcb_generic_event_t, FreeReply> event(xcb_poll_for_event(connection));
            if (!event)
                break;
            sign.handle(event.get(), nowMs() - start);
            mapped = watch.handle(event.get(), child);
        }
        if (!mapped) {
            ended = waitpid(child, &status, WNOHANG) == child;
            poll(&display, 1, 20);
        }
    }
    const double elapsed = nowMs() - start;
    if (!mapped) {
        xcb_disconnect(connection);
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        return 125;
    }
    if (std::getenv("MAPWAIT_SIGN_CLASS"))
        std::printf("%.1f %d %.1f\n", elapsed, int(child), sign.firstMs());
    else
        std::printf("%.1f %d\n", elapsed, int(child));
    std::fflush(stdout);
    // Whether the sign is taken away after the window, while the program runs.
    bool told = false;
    while (!told && waitpid(child, &status, WNOHANG) == 0 && !xcb_connection_has_error(connection)) {
        while (std::unique_ptr<xcb_generic_event_t, FreeReply> event{xcb_poll_for_event(connection)})
            sign.handle(event.get(), nowMs() - start);
        if (sign.goneMs() >= 0 && std::getenv("MAPWAIT_SIGN_CLASS")) {
            std::printf("gone %.1f\n", sign.goneMs());
            std::fflush(stdout);
            told = true;
        }
        poll(&display, 1, 20);
    }
    xcb_disconnect(connection);
    if (!told)
        waitpid(child, &status, 0);
    return exitCode(status);
}
