#pragma once
// What a folder holds, entry by entry, as lstat() and the bytes show it: to
// prove that the program wrote to, moved or deleted nothing in it. Names are
// kept as the file system's bytes, since not every name is valid UTF-8.

#include <QByteArray>
#include <QCryptographicHash>
#include <QMap>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

struct EntryState {
    mode_t mode = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    // Contents of a regular file, or the target of a link.
    QByteArray contents;

    bool operator==(const EntryState &other) const
    {
        return mode == other.mode && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
               && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec
               && contents == other.contents;
    }
};

// Relative path (bytes) -> its state; folders are followed, links are not.
using FolderState = QMap<QByteArray, EntryState>;

namespace folderstate_detail {

// Files larger than this (the sparse giant) are judged by size and times
// alone: reading gigabytes of zeros would prove nothing more.
constexpr off_t HashLimit = 64 << 20;

inline QByteArray fileHash(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("(unreadable)");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        hash.addData(QByteArrayView(buffer, got));
    ::close(fd);
    return hash.result().toHex();
}

inline void collect(const QByteArray &root, const QByteArray &relative, FolderState &state)
{
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    struct DirCloser {
        void operator()(DIR *dir) const { closedir(dir); }
    };
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.constData()));
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        const QByteArray key = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            continue;
        EntryState &entryState = state[key];
        entryState.mode = info.st_mode;
        entryState.inode = info.st_ino;
        entryState.size = info.st_size;
        entryState.modified = info.st_mtim;
        entryState.changed = info.st_ctim;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(path.constData(), target, sizeof target);
            entryState.contents = QByteArray(target, length > 0 ? int(length) : 0);
        } else if (S_ISREG(info.st_mode) && info.st_size <= HashLimit) {
            entryState.contents = fileHash(path);
        } else if (S_ISDIR(info.st_mode)) {
            collect(root, key, state);
        }
    }
}

} // namespace folderstate_detail

inline FolderState folderState(const QString &folder)
{
    FolderState state;
    folderstate_detail::collect(folder.toLocal8Bit(), QByteArray(), state);
    return state;
}

// The entries that came, went or changed in any way; empty when none did.
inline QStringList folderChanges(const FolderState &before, const FolderState &after)
{
    QStringList changes;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changes << QStringLiteral("gone: ") + QString::fromLocal8Bit(it.key());
        else if (!(after.value(it.key()) == it.value()))
            changes << QStringLiteral("changed: ") + QString::fromLocal8Bit(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            changes << QStringLiteral("new: ") + QString::fromLocal8Bit(it.key());
    return changes;
}
