// The disc's unpacker: run by autorun.sh before the player starts from a
// disc. It reads the streams of player/start/ that this host needs, each
// in one pass, into a fresh memory folder, links the rest of the folder to
// the disc, and leaves a watcher behind that removes the folder once the
// player has ended. It prints the folder's player/ on its output, where
// autorun.sh starts the player with the disc's Lumetra/ beside it.
//
//   unpack DISC PLAYER_PID [NOTICE]
//
// DISC is the disc's root (a physical path); PLAYER_PID the process that
// becomes the player by its exec (autorun.sh's own); NOTICE how to take
// the starting notice away once the player's window is up (watch.h).
// Exits 1 with a reason on the standard error when the folder cannot be
// made; nothing of it is then left.
//
//   unpack --hosts DISC
//
// prints which of the folder's libraries the host holds and which start
// takes from the disc, for a look by hand.
#include "extract.h"
#include "folder.h"
#include "hostlibs.h"
#include "manifest.h"
#include "watch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// An exception that nothing catches ends the unpacker without the C++
// runtime's demangler, which its own handler would link in: 40 KB more
// to read from the disc at every start, to name the exception's type.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::fputs("unpack: an error it cannot handle\n", stderr);
    std::abort();
}
} // namespace __gnu_cxx

namespace {

int fail(const std::string &folder, const std::string &reason)
{
    std::fprintf(stderr, "unpack: %s\n", reason.c_str());
    if (!folder.empty())
        removeFolder(folder);
    return 1;
}

// The parent folders of `path` under `root`, made where missing.
bool makeParents(int root, const std::string &path)
{
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdirat(root, parent.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        struct stat st{};
        if (::fstatat(root, parent.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

std::vector<std::string> streamsToRead(const Manifest &manifest, const std::set<std::string> &fromDisc)
{
    std::set<std::string> wanted(manifest.alwaysStreams.begin(), manifest.alwaysStreams.end());
    for (const std::string &soname : fromDisc)
        wanted.insert(manifest.libraries.at(soname).stream);
    std::vector<std::string> streams;
    for (const std::string &stream : manifest.streamOrder) {
        if (wanted.count(stream))
            streams.push_back(stream);
    }
    return streams;
}

int describe(const std::string &disc)
{
    Manifest manifest;
    std::string error;
    if (!readManifest(disc + "/player/start/MANIFEST.xz", manifest, error))
        return fail({}, error);
    const std::set<std::string> holds = librariesTheHostHolds(manifest);
    const std::set<std::string> fromDisc = librariesFromTheDisc(manifest, holds);
    for (const auto &[soname, library] : manifest.libraries) {
        if (library.hostMayHold || fromDisc.count(soname))
            std::printf("%s %s\n", holds.count(soname) ? "host" : fromDisc.count(soname) ? "disc" : "none", soname.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--hosts") == 0)
        return describe(argv[2]);
    if (argc < 3 || argc > 4 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: unpack DISC PLAYER_PID [NOTICE]\n");
        return 2;
    }
    const std::string disc = argv[1];
    const pid_t player = pid_t(std::strtol(argv[2], nullptr, 10));
    Notice notice;
    if (argc == 4) {
        const std::string text = argv[3];
        notice.kind = text.substr(0, text.find(':'));
        notice.value = text.find(':') == std::string::npos ? std::string() : text.substr(text.find(':') + 1);
    }
    ::umask(022);
    removeLeftFolders();

    Manifest manifest;
    std::string error;
    if (!readManifest(disc + "/player/start/MANIFEST.xz", manifest, error))
        return fail({}, error);
    const std::set<std::string> fromDisc = librariesFromTheDisc(manifest, librariesTheHostHolds(manifest));

    const std::string folder = makeMemoryFolder();
    if (folder.empty())
        return fail({}, "no folder could be made for the player");
    const std::string playerFolder = folder + "/player";
    if (::mkdir(playerFolder.c_str(), 0755) != 0 || ::symlink((disc + "/Lumetra").c_str(), (folder + "/Lumetra").c_str()) != 0)
        return fail(folder, "the folder " + folder + " could not be filled");
    const int root = ::open(playerFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0)
        return fail(folder, "the folder " + playerFolder + " could not be opened");

    Bounds bounds;
    std::vector<FolderTime> folderTimes;
    for (const std::string &stream : streamsToRead(manifest, fromDisc)) {
        if (!extractStream(disc + "/player/start/" + stream, root, bounds, folderTimes, error))
            return fail(folder, error);
    }
    // The rest stays on the disc, read where it is needed.
    for (const std::string &path : manifest.onDisc) {
        if (!makeParents(root, path) || ::symlinkat((disc + "/player/" + path).c_str(), root, path.c_str()) != 0)
            return fail(folder, "could not link " + path + " to the disc");
    }
    setFolderTimes(root, folderTimes);
    ::close(root);
    if (FILE *file = std::fopen((folder + "/pid").c_str(), "we")) {
        std::fprintf(file, "%d\n", int(player));
        std::fclose(file);
    }
    if (!startWatcher(player, folder, notice))
        return fail(folder, "could not watch the player");
    std::printf("%s\n", playerFolder.c_str());
    return 0;
}
