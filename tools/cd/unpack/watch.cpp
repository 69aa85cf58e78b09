/*
 * Waits in a detached process until the player has ended, then removes the memory folder.
 * startWatcher() opens a pidfd for the player and forks twice, and the last process runs watch().
 * While there is a notice to take away, watch() wakes at short intervals and asks WindowLook,
 * through a libxcb loaded at run time, whether the player's window is up; after that it only waits
 * for the end. On a kernel without pidfd_open it asks for the process by its number instead.
 */
#include "watch.h"

#include "folder.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <type_traits>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowSeconds()
{
    timespec t{};
    // Setting the system's time does not move this clock, so the time limit in watch() holds.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The host's libxcb, where it has one, taken only for the look at the
// windows: this program is static but for glibc.
struct Xcb {
    void *library = nullptr;
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_setup) setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_get_property_value) propertyValue = nullptr;
    decltype(&xcb_get_property_value_length) propertyLength = nullptr;
    decltype(&xcb_get_window_attributes) getAttributes = nullptr;
    decltype(&xcb_get_window_attributes_reply) getAttributesReply = nullptr;
    decltype(&xcb_query_tree) queryTree = nullptr;
    decltype(&xcb_query_tree_reply) queryTreeReply = nullptr;
    decltype(&xcb_query_tree_children) children = nullptr;
    decltype(&xcb_query_tree_children_length) childrenLength = nullptr;

    bool load()
    {
        library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        // Fills the member passed by reference, cast to that member's own type. The chain below
        // stops at the first missing name and leaves the later pointers null, so none may be
        // called unless load() returned true.
        auto take = [this](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            return function != nullptr;
        };
        return take(connect, "xcb_connect") && take(hasError, "xcb_connection_has_error")
               && take(disconnect, "xcb_disconnect") && take(setup, "xcb_get_setup")
               && take(roots, "xcb_setup_roots_iterator") && take(internAtom, "xcb_intern_atom")
               && take(internAtomReply, "xcb_intern_atom_reply") && take(getProperty, "xcb_get_property")
               && take(getPropertyReply, "xcb_get_property_reply") && take(propertyValue, "xcb_get_property_value")
               && take(propertyLength, "xcb_get_property_value_length")
               && take(getAttributes, "xcb_get_window_attributes")
               && take(getAttributesReply, "xcb_get_window_attributes_reply") && take(queryTree, "xcb_query_tree")
               && take(queryTreeReply, "xcb_query_tree_reply") && take(children, "xcb_query_tree_children")
               && take(childrenLength, "xcb_query_tree_children_length");
    }
};

// libxcb allocates its replies with malloc(), so they need free() and not unique_ptr's usual
// delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};

// Whether a window of the player's is shown: a top-level window, or one a
// window manager has framed (two levels down at most), that carries the
// player's _NET_WM_PID and is viewable with its frame.
class WindowLook {
public:
    // Has to succeed before shown() is of use, since it sets the root window and the atom that the
    // search compares by.
    bool open()
    {
        if (!std::getenv("DISPLAY") || !xcb_.load())
            return false;
        int screen = 0;
        connection_ = xcb_.connect(nullptr, &screen);
        if (!connection_ || xcb_.hasError(connection_))
            return false;
        xcb_screen_iterator_t screens = xcb_.roots(xcb_.setup(connection_));
        for (int i = 0; i < screen && screens.rem; ++i) {
            ++screens.data;
            --screens.rem;
        }
        if (!screens.rem)
            return false;
        root_ = screens.data->root;
        const char name[] = "_NET_WM_PID";
        // The 0 has the server create the atom if no client has named it yet, as may be the case
        // before the player is up. The length passed is 11, without the closing zero.
        std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
            xcb_.internAtomReply(connection_, xcb_.internAtom(connection_, 0, sizeof name - 1, name), nullptr));
        pidAtom_ = reply ? reply->atom : XCB_ATOM_NONE;
        return pidAtom_ != XCB_ATOM_NONE;
    }
    // A connection that failed is still an object to be released, hence no look at hasError here.
    ~WindowLook()
    {
        if (connection_)
            xcb_.disconnect(connection_);
    }

    // After a lost connection this stays false, and the time limit in watch() takes the notice
    // away instead.
    bool shown(pid_t player)
    {
        if (!connection_ || xcb_.hasError(connection_))
            return false;
        for (xcb_window_t top : childrenOf(root_)) {
            // A window under an unmapped one cannot be viewable, so a hidden top-level window is
            // passed over without the requests for its children.
            if (viewable(top) && (ours(top, player) || framesOurs(top, player, 2)))
                return true;
        }
        return false;
    }

private:
    // Each level costs one off the depth: called with 2, it looks at the frame's children and,
    // through a call with 1, at their children, and goes no deeper.
    bool framesOurs(xcb_window_t frame, pid_t player, int depth)
    {
        for (xcb_window_t inner : childrenOf(frame)) {
            if (ours(inner, player) || (depth > 1 && framesOurs(inner, player, depth - 1)))
                return true;
        }
        return false;
    }
    std::vector<xcb_window_t> childrenOf(xcb_window_t window)
    {
        // A window can vanish between two requests. The error is then dropped and the reply is
        // null, which counts as having no children.
        std::unique_ptr<xcb_query_tree_reply_t, FreeReply> tree(
            xcb_.queryTreeReply(connection_, xcb_.queryTree(connection_, window), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *first = xcb_.children(tree.get());
        // Copied out because the list lies inside the reply, which is freed on return.
        return std::vector<xcb_window_t>(first, first + xcb_.childrenLength(tree.get()));
    }
    bool viewable(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> attributes(
            xcb_.getAttributesReply(connection_, xcb_.getAttributes(connection_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool ours(xcb_window_t window, pid_t player)
    {
        // Asks for one 32-bit unit. A window without the property, or with one of another type,
        // still gives a reply but an empty value, so the length is checked before the value is
        // read.
        std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(xcb_.getPropertyReply(
            connection_, xcb_.getProperty(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        return property && xcb_.propertyLength(property.get()) >= 4
               && *static_cast<const std::uint32_t *>(xcb_.propertyValue(property.get())) == std::uint32_t(player)
               && viewable(window);
    }

    Xcb xcb_;
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

void takeAway(const Notice &notice)
{
    if (notice.kind == "pid") {
        const long pid = std::strtol(notice.value.c_str(), nullptr, 10);
        // Text without a number gives 0, and kill() takes 0 for the caller's own process group and
        // -1 for every process it may signal; 1 is init.
        if (pid > 1)
            ::kill(pid_t(pid), SIGTERM);
    } else if (notice.kind == "gdbus") {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execlp("gdbus", "gdbus", "call", "--session", "--dest=org.freedesktop.Notifications",
                     "--object-path=/org/freedesktop/Notifications",
                     "--method=org.freedesktop.Notifications.CloseNotification", notice.value.c_str(),
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // Reaped here, as the watcher may live on for as long as the player runs.
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
}

// Whether a process is gone, for a kernel without pidfd_open.
bool gone(pid_t pid)
{
    // Signal 0 only tests. Failing with EPERM means that the process exists under another user, so
    // ESRCH alone counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Takes the notice by value, because clearing its kind is how the loop records that nothing is
// left to take away.
[[noreturn]] void watch(pid_t player, int playerFd, const std::string &folder, Notice notice)
{
    WindowLook windows;
    const bool canLook = !notice.kind.empty() && windows.open();
    // Without a look at the windows, the notice stays for its own time.
    if (!canLook)
        notice = {};
    const double began = nowSeconds();
    for (;;) {
        pollfd ended{playerFd, POLLIN, 0};
        // A pidfd becomes readable when its process ends. With a notice pending the poll gives up
        // after 50 ms to look at the windows; without one, -1 lets it sleep until the end. An
        // interrupted poll returns -1 and just goes round again.
        const int ready = playerFd >= 0 ? ::poll(&ended, 1, notice.kind.empty() ? -1 : 50) : 0;
        if (playerFd < 0)
            ::usleep(notice.kind.empty() ? 250000 : 50000);
        if ((playerFd >= 0 && ready > 0) || (playerFd < 0 && gone(player)))
            break;
        // The notice goes after 120 seconds even if no window was seen.
        if (!notice.kind.empty() && (windows.shown(player) || nowSeconds() - began > 120)) {
            takeAway(notice);
            notice = {};
        }
    }
    // Does something only if the player ended before its window was seen; a cleared notice has no
    // kind and matches neither branch.
    takeAway(notice);
    removeFolder(folder);
    ::_exit(0);
}

} // namespace

bool startWatcher(pid_t player, const std::string &folder, const Notice &notice)
{
    // Opened before the forks, so that a player already gone is reported to the caller and the
    // watcher inherits the descriptor. It keeps meaning this process even if the number is used
    // again. With ENOSYS it stays -1, which turns watch() to gone().
    const int playerFd = int(::syscall(SYS_pidfd_open, player, 0));
    if (playerFd < 0 && errno != ENOSYS)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Out of the player's session and process group, deaf to the signals
        // that end a session's programs, so that it outlives whatever ends
        // the player; its own child leaves no zombie behind.
        if (::fork() != 0)
            ::_exit(0);
        ::setsid();
        for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE})
            std::signal(signal, SIG_IGN);
        // A pipe reading the unpacker's output would not see its end while the watcher still held
        // it open.
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(null, fd);
        // A working directory on the disc would keep its file system busy.
        if (::chdir("/") != 0)
            ::_exit(1);
        watch(player, playerFd, folder, notice);
    }
    ::waitpid(child, nullptr, 0);
    // Closes the caller's copy only; the watcher polls its own.
    if (playerFd >= 0)
        ::close(playerFd);
    return true;
}
