#include "mpriscover.h"

#include "linux/system/filenames.h"
#include "playback/tracktags.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

QByteArray extensionOf(const QString &type)
{
    if (type == QLatin1String("image/jpeg"))
        return ".jpg";
    if (type == QLatin1String("image/png"))
        return ".png";
    if (type == QLatin1String("image/gif"))
        return ".gif";
    return ".img";
}

// A copy's name: the hash in hex and one of the extensions above.
bool isCoverName(const QByteArray &name)
{
    static const QByteArray extensions[] = {".jpg", ".png", ".gif", ".img"};
    constexpr qsizetype hashLength = 64;
    if (name.size() != hashLength + 4
        || std::none_of(std::begin(extensions), std::end(extensions),
                        [&](const QByteArray &extension) { return name.endsWith(extension); }))
        return false;
    return std::all_of(name.begin(), name.begin() + hashLength,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// XDG_CACHE_HOME when it is absolute (a relative one is to be ignored),
// else ~/.cache; none without a home.
std::optional<QByteArray> cacheHome()
{
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (cache.startsWith('/'))
        return cache;
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home + "/.cache";
    return std::nullopt;
}

// The cache home, made as the user's own (0700) where it is missing.
Descriptor openCacheHome(const QByteArray &path)
{
    Descriptor folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || !folder)
            continue;
        if (::mkdirat(folder.get(), part.constData(), 0700) != 0 && errno != EEXIST)
            return Descriptor();
        folder = Descriptor(::openat(folder.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return folder;
}

// A folder of the program's in the user's cache: made when missing; a link
// there is followed only when it is the user's own, and the folder must be
// the user's.
Descriptor openOwnFolder(const Descriptor &parent, const char *name)
{
    if (!parent || (::mkdirat(parent.get(), name, 0700) != 0 && errno != EEXIST))
        return Descriptor();
    struct stat entry {};
    if (::fstatat(parent.get(), name, &entry, AT_SYMLINK_NOFOLLOW) != 0
        || (S_ISLNK(entry.st_mode) && entry.st_uid != ::geteuid()))
        return Descriptor();
    Descriptor folder(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat opened {};
    if (!folder || ::fstat(folder.get(), &opened) != 0 || opened.st_uid != ::geteuid())
        return Descriptor();
    return folder;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// A fresh file in the folder, renamed over the name: whatever lay there (a
// planted link among others) is replaced, and no link is ever written
// through.
bool writeFresh(const Descriptor &folder, const QByteArray &name, const QByteArray &bytes)
{
    QByteArray fresh;
    Descriptor file;
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        fresh = ".new-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        file = Descriptor(::openat(folder.get(), fresh.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    }
    if (!file)
        return false;
    const bool written = writeAll(file.get(), bytes);
    file = Descriptor();
    if (written && ::renameat(folder.get(), fresh.constData(), folder.get(), name.constData()) == 0)
        return true;
    ::unlinkat(folder.get(), fresh.constData(), 0);
    return false;
}

struct Copy {
    QByteArray name;
    timespec used;
    qint64 size;
};

std::vector<Copy> copiesIn(const Descriptor &folder)
{
    std::vector<Copy> copies;
    DIR *listing = ::fdopendir(::dup(folder.get()));
    if (!listing)
        return copies;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info {};
        if (isCoverName(entry->d_name) && ::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode))
            copies.push_back({entry->d_name, info.st_mtim, qint64(info.st_size)});
    }
    ::closedir(listing);
    return copies;
}

// The copies used most recently are kept, `kept` among them, up to the bound.
void trim(const Descriptor &folder, const QByteArray &kept)
{
    std::vector<Copy> copies = copiesIn(folder);
    std::sort(copies.begin(), copies.end(), [&](const Copy &a, const Copy &b) {
        if ((a.name == kept) != (b.name == kept))
            return a.name == kept;
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec > b.used.tv_sec : a.used.tv_nsec > b.used.tv_nsec;
    });
    qint64 total = 0;
    for (const Copy &copy : copies) {
        total += copy.size;
        if (total > coverCacheBound && copy.name != kept)
            ::unlinkat(folder.get(), copy.name.constData(), 0);
    }
}

} // namespace

QString writeCoverCopy(const QByteArray &picture, const QString &type)
{
    const std::optional<QByteArray> home = cacheHome();
    if (picture.isEmpty() || picture.size() > TrackTags::largestPicture || !home)
        return {};
    const Descriptor folder = openOwnFolder(openOwnFolder(openCacheHome(*home), "lumetra"), "covers");
    if (!folder)
        return {};
    const QByteArray name = QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex() + extensionOf(type);
    // The name is the hash of the bytes: a plain file there of the right
    // size was written whole from these very bytes. Used again, it counts
    // as recent.
    struct stat existing {};
    const bool written = ::fstatat(folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
                         && S_ISREG(existing.st_mode) && existing.st_size == picture.size();
    if (written)
        ::utimensat(folder.get(), name.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    else if (!writeFresh(folder, name, picture))
        return {};
    trim(folder, name);
    return localFileUrl(QDir::cleanPath(decodeFileName(*home + "/lumetra/covers/" + name)));
}

MprisCovers::MprisCovers() = default;

MprisCovers::~MprisCovers()
{
    if (worker_)
        worker_->wait();
}

QString MprisCovers::urlOf(const QByteArray &picture, const QString &type)
{
    if (picture.isEmpty())
        return {};
    const Picture asked{picture, type};
    if (done_ && *done_ == asked)
        return doneUrl_;
    if (!(copying_ && *copying_ == asked)) {
        wanted_ = asked;
        if (!copying_)
            startCopy();
    }
    return {};
}

void MprisCovers::startCopy()
{
    copying_ = std::exchange(wanted_, std::nullopt);
    workerUrl_ = std::make_shared<QString>();
    worker_.reset(QThread::create([picture = *copying_, url = workerUrl_] {
        *url = writeCoverCopy(picture.bytes, picture.type);
    }));
    connect(worker_.get(), &QThread::finished, this, &MprisCovers::onCopyDone);
    worker_->start();
}

void MprisCovers::onCopyDone()
{
    worker_->wait();
    done_ = std::exchange(copying_, std::nullopt);
    doneUrl_ = *workerUrl_;
    if (wanted_ && !(*wanted_ == *done_))
        startCopy();
    else
        wanted_.reset();
    emit copied();
}
