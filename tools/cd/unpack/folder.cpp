/*
 * Creates the folders that starts run in and deletes them again, including ones left behind
 * earlier. Making and sweeping go through the same list of places, so a leftover is found only
 * while the environment still names the place it was made in. A leftover is recognised by its name
 * prefix, its owner and the process id in its "pid" file, which is read here but written
 * elsewhere.
 */
#include "folder.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Used both to make folders and to recognise leftovers; after a change, folders with the former
// prefix are no longer swept.
constexpr const char *prefix = "lumetra-disc.";

// Whether programs can run from files under `path`.
bool executable(const std::string &path)
{
    struct statvfs fs{};
    // Looks at the mount's flags, not at permissions. A read-only mount is ruled out too, as is a
    // path that can't be examined.
    return ::statvfs(path.c_str(), &fs) == 0 && !(fs.f_flag & ST_NOEXEC) && !(fs.f_flag & ST_RDONLY);
}

// The folders a memory folder may go in, the best first: the player runs
// from it, so none mounted noexec.
std::vector<std::string> places()
{
    std::vector<std::string> found;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    // Only a runtime folder of the user's own, which no one else can read.
    if (runtime && runtime[0] == '/' && ::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0 && executable(runtime))
        found.emplace_back(runtime);
    // The sticky bit keeps other users from renaming or removing a folder made in this shared
    // place.
    if (::lstat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && executable("/dev/shm"))
        found.emplace_back("/dev/shm");
    const char *tmp = std::getenv("TMPDIR");
    // An unset or relative TMPDIR falls back to /tmp.
    const std::string temporary = tmp && tmp[0] == '/' ? tmp : "/tmp";
    if (executable(temporary))
        found.push_back(temporary);
    return found;
}

// Deletes depth first, working from open descriptors instead of rebuilt paths. Errors are ignored,
// so whatever can't be deleted stays, along with the folders above it.
void removeAt(int parent, const char *name)
{
    // With O_NOFOLLOW a link fails to open just as a plain file does, and both are then unlinked
    // by name.
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    // From here the DIR owns the descriptor and closedir closes it; the plain close is for when
    // fdopendir fails.
    if (DIR *entries = ::fdopendir(folder)) {
        while (const dirent *entry = ::readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                removeAt(folder, entry->d_name);
        }
        ::closedir(entries);
    } else {
        ::close(folder);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

std::string makeMemoryFolder()
{
    for (const std::string &place : places()) {
        std::string pattern = place + "/" + prefix + "XXXXXX";
        // mkdtemp writes the chosen name over the X's in `pattern` and makes the folder with mode
        // 0700. If it fails, the next place is tried.
        if (::mkdtemp(pattern.data()))
            return pattern;
    }
    return {};
}

void removeFolder(const std::string &path)
{
    removeAt(AT_FDCWD, path.c_str());
}

void removeLeftFolders()
{
    for (const std::string &place : places()) {
        DIR *entries = ::opendir(place.c_str());
        if (!entries)
            continue;
        while (const dirent *entry = ::readdir(entries)) {
            if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) != 0)
                continue;
            const std::string folder = place + "/" + entry->d_name;
            struct stat st{};
            // In a shared place the prefix proves nothing, so the entry must also be a real folder
            // of this user.
            if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            // Zero stands for a pid file that is missing or unreadable. Signal 0 sends nothing and
            // just tests for the process: ESRCH means it is gone, while EPERM means it exists, so
            // the folder is kept. Without a pid, the folder goes once its modification time is
            // more than 60 seconds old.
            long pid = 0;
            if (FILE *file = std::fopen((folder + "/pid").c_str(), "re")) {
                if (std::fscanf(file, "%ld", &pid) != 1)
                    pid = 0;
                std::fclose(file);
            }
            // A folder still being made has no pid yet; one a minute old without is left.
            if (pid > 0 ? (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) : (::time(nullptr) - st.st_mtime > 60))
                removeFolder(folder);
        }
        ::closedir(entries);
    }
}
