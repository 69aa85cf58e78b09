/*
 * Decompresses xz files and writes the ustar archive inside them to disk as it is decoded, with no
 * temporary copy. One reader serves both entry points: extractStream takes 512-byte headers, file
 * contents and padding from it in strict sequence, while readXzFile gathers its output into a
 * string. Since the reader has a single forward position, an entry's bytes must be consumed to the
 * last padding byte before the next header can be read. Bounds passes from stream to stream and is
 * charged before anything is written. Folder times are merely collected here, for setFolderTimes
 * to apply after the last stream.
 */
#include "extract.h"

#include "manifest.h"

#include <lzma.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ustar unit: a header fills one block, and file contents are padded up to a multiple of it.
constexpr std::size_t blockSize = 512;
// xz -9e needs a 64 MiB dictionary; a stream that asks more is refused.
// The decoder's threads together take no more than that either: blocks
// wait for one another where theirs would pass it.
constexpr std::uint64_t decoderMemory = std::uint64_t(100) << 20;
constexpr std::uint32_t mostThreads = 8;
// 512 MiB for a single file, half of the default allowance that the streams share in Bounds.
constexpr std::uint64_t largestFile = std::uint64_t(512) << 20;

// Owns a descriptor and closes it at the end of the scope, which lets the functions below return
// early without cleanup. A negative value means none. Copying is deleted because two owners would
// close the same number twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The xz stream of a file, decompressed as it is read. A stream of several
// blocks that name their sizes is decoded a block a thread, each with the
// input read ahead of the one this thread takes the output of; any other
// in the reading thread.
class XzReader {
public:
    // Borrows `fd`, which must stay open as long as the reader is used. A decoder that can't be
    // set up is remembered in ok_ and reported by the first read that asks for bytes.
    explicit XzReader(int fd) : fd_(fd)
    {
        lzma_mt options{};
        // lzma_cputhreads gives 0 where it can't tell the count, hence the lower bound of one
        // thread.
        options.threads = std::clamp(lzma_cputhreads(), std::uint32_t(1), mostThreads);
        // Passing the threading limit makes liblzma use fewer threads; passing the stop limit
        // makes it fail with LZMA_MEMLIMIT_ERROR.
        options.memlimit_threading = decoderMemory;
        options.memlimit_stop = decoderMemory;
        ok_ = lzma_stream_decoder_mt(&stream_, &options) == LZMA_OK;
    }
    ~XzReader() { lzma_end(&stream_); }

    // Fills `out` with exactly `size` bytes; false at an early end or error.
    bool read(unsigned char *out, std::size_t size, std::string &error)
    {
        return readSome(out, size, error) == size;
    }

    // Up to `size` bytes, fewer only at the stream's end; SIZE_MAX on an error.
    std::size_t readSome(unsigned char *out, std::size_t size, std::string &error)
    {
        stream_.next_out = out;
        stream_.avail_out = size;
        // Alternates between refilling input_ and decoding until the output is full. The decoder
        // may hold output back after its input is used up, so a refill does not imply new bytes.
        while (ok_ && stream_.avail_out > 0) {
            if (stream_.avail_in == 0 && !atEnd_) {
                const ssize_t got = ::read(fd_, input_, sizeof input_);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    error = std::string("read: ") + std::strerror(errno);
                    return SIZE_MAX;
                }
                // A read of zero bytes is the end of the file. From then on no more is read, and
                // LZMA_FINISH tells the decoder that nothing follows, so a truncated stream ends
                // in an error instead of a wait for more input.
                atEnd_ = got == 0;
                stream_.next_in = input_;
                stream_.avail_in = std::size_t(got);
            }
            const lzma_ret result = lzma_code(&stream_, atEnd_ ? LZMA_FINISH : LZMA_RUN);
            if (result == LZMA_STREAM_END)
                break;
            if (result != LZMA_OK) {
                error = result == LZMA_MEMLIMIT_ERROR ? "the stream needs too much memory" : "the stream is damaged";
                return SIZE_MAX;
            }
        }
        if (!ok_) {
            error = "no decoder";
            return SIZE_MAX;
        }
        // A short count is not a failure for readSome, yet the message is set for the sake of
        // read(). It can therefore remain in `error` after readXzFile has succeeded; the text
        // counts only when false is returned.
        if (stream_.avail_out > 0)
            error = "the stream ends early";
        return size - stream_.avail_out;
    }

private:
    int fd_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool ok_ = false;
    bool atEnd_ = false;
    unsigned char input_[1 << 16];
};

// Parses a numeric header field: leading spaces, octal digits, then nothing but spaces and NULs.
// "0000644" with a NUL after it gives 420; a field without digits is refused, not taken as zero.
bool octal(const unsigned char *field, std::size_t size, std::uint64_t &value)
{
    value = 0;
    std::size_t i = 0;
    while (i < size && field[i] == ' ')
        ++i;
    bool digits = false;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) {
        // Refusing 2^60 and above before multiplying by eight keeps the result below 2^63, so the
        // later cast of a time to a signed 64-bit number can't turn negative.
        if (value >> 60)
            return false;
        value = value * 8 + (field[i] - '0');
        digits = true;
    }
    for (; i < size; ++i) {
        if (field[i] != ' ' && field[i] != '\0')
            return false;
    }
    return digits;
}

// A ustar text field that fills its width has no NUL after it, so the length is bounded by the
// field: a 100-byte name is taken whole.
std::string text(const unsigned char *field, std::size_t size)
{
    return std::string(reinterpret_cast<const char *>(field), strnlen(reinterpret_cast<const char *>(field), size));
}

// The sum was made with the checksum field itself read as eight spaces, so bytes 148 to 155 count
// as 32 each. If the other 504 bytes add up to 5000, the field must hold 5256, written as octal
// 12210.
bool checksumHolds(const unsigned char *header)
{
    std::uint64_t stored = 0;
    if (!octal(header + 148, 8, stored))
        return false;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < blockSize; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : header[i];
    return sum == stored;
}

// The folder `path` names under `root`, made where missing; each step is a
// real folder, never a link followed.
int openFolder(int root, const std::string &path, bool make)
{
    // Working on a duplicate lets each step close the folder it leaves without closing the
    // caller's `root`. An empty path returns the duplicate itself.
    int current = ::dup(root);
    std::size_t begin = 0;
    while (current >= 0 && begin < path.size()) {
        // For "a/b" the parts end at 1 and 3. The last search finds no slash, and the minimum
        // turns that into the path's length, after which `begin` passes the end and the loop
        // stops.
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string part = path.substr(begin, end - begin);
        // EEXIST says only that the name is taken, perhaps by a file or a link. The openat below
        // settles it, failing on anything but a real folder.
        if (make && ::mkdirat(current, part.c_str(), 0755) != 0 && errno != EEXIST) {
            ::close(current);
            return -1;
        }
        const int next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(current);
        current = next;
        begin = end + 1;
    }
    return current;
}

// Creates one file and moves `size` bytes into it from the reader's current position, then skips
// the padding, leaving the reader at the next header. Missing parent folders are made on the way.
// After a failure the reader stands somewhere inside the entry, so the extraction can't go on.
bool writeFile(XzReader &reader, int root, const std::string &path, std::uint64_t size, mode_t mode, std::int64_t mtime,
               std::string &error)
{
    const std::size_t slash = path.rfind('/');
    Fd parent(slash == std::string::npos ? ::dup(root) : openFolder(root, path.substr(0, slash), true));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (parent.fd < 0) {
        error = "no folder for " + path;
        return false;
    }
    // O_EXCL makes an existing name an error, so an archive that lists the same file twice fails
    // at the second. The process's umask still applies to `mode`.
    Fd file(::openat(parent.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Static, to keep 128 KiB off the stack; two threads must therefore not be in this function at
    // once.
    static unsigned char buffer[1 << 17];
    std::uint64_t left = size;
    while (left > 0) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(left, sizeof buffer));
        if (!reader.read(buffer, chunk, error))
            return false;
        // write may take fewer bytes than offered, so the rest of the chunk is offered again from
        // where it stopped.
        for (std::size_t done = 0; done < chunk;) {
            const ssize_t wrote = ::write(file.fd, buffer + done, chunk - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                error = path + ": " + std::strerror(errno);
                return false;
            }
            done += std::size_t(wrote);
        }
        left -= chunk;
    }
    // The archive pads each file to whole blocks.
    const std::size_t padding = std::size_t((blockSize - size % blockSize) % blockSize);
    if (padding && !reader.read(buffer, padding, error))
        return false;
    // Set after the last write, since writing changes the modification time. A failure to set it
    // is not treated as an error.
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::futimens(file.fd, times);
    return true;
}

} // namespace

// Returns true only on reaching the archive's end block. On failure the entries already unpacked
// stay in `folder`, and what they used stays deducted from `bounds`.
bool extractStream(const std::string &stream, int folder, Bounds &bounds, std::vector<FolderTime> &folderTimes,
                   std::string &error)
{
    Fd in(::open(stream.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        error = stream + ": " + std::strerror(errno);
        return false;
    }
    // The whole stream is wanted, at once and in order.
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    XzReader reader(in.fd);
    unsigned char header[blockSize];
    for (;;) {
        if (!reader.read(header, blockSize, error)) {
            error = stream + ": " + error;
            return false;
        }
        // The first zero block ends the archive, and what follows it in the stream is not read.
        // This test must precede the checksum, which a zero block would fail.
        if (std::all_of(header, header + blockSize, [](unsigned char c) { return c == 0; }))
            return true; // the archive's end
        // Counted before the test: an allowance of 20000 lets 20000 entries through and refuses
        // the next one. The end block is not counted.
        if (--bounds.entriesLeft < 0) {
            error = stream + ": too many entries";
            return false;
        }
        std::uint64_t size = 0, mode = 0, mtime = 0;
        // The sixth byte must be NUL: GNU tar's older format has a space there, which gives a
        // different string and is refused.
        const std::string magic = text(header + 257, 6);
        if (!checksumHolds(header) || magic != "ustar" || !octal(header + 124, 12, size) || !octal(header + 100, 8, mode)
            || !octal(header + 136, 12, mtime)) {
            error = stream + ": not a ustar archive";
            return false;
        }
        // Longer paths are split by ustar into a prefix and a name, with the slash between them
        // left out.
        std::string path = text(header, 100);
        if (const std::string prefix = text(header + 345, 155); !prefix.empty())
            path = prefix + "/" + path;
        const char type = char(header[156]);
        // tar writes folder names with a slash at the end. It is dropped before the name is
        // checked and stored.
        if (type == '5' && !path.empty() && path.back() == '/')
            path.pop_back();
        if (!plainRelativePath(path)) {
            error = stream + ": refused the name \"" + path + "\"";
            return false;
        }
        // A folder that is there already is accepted, since an earlier file may have made it as
        // its parent. It must have size 0, because no contents are read for it.
        if (type == '5') {
            Fd made(openFolder(folder, path, true));
            if (made.fd < 0 || size != 0) {
                error = stream + ": no folder " + path;
                return false;
            }
            folderTimes.push_back({path, std::int64_t(mtime)});
        } else if (type == '0' || type == '\0') {
            // The comparison must come before the subtraction: bytesLeft is unsigned and would
            // wrap round to a huge allowance.
            if (size > largestFile || size > bounds.bytesLeft) {
                error = stream + ": " + path + " is larger than a start can need";
                return false;
            }
            bounds.bytesLeft -= size;
            // The mask drops the set-id and sticky bits and write access for group and others:
            // 04755 becomes 0755, and 0664 becomes 0644.
            if (!writeFile(reader, folder, path, size, mode_t(mode & 0755), std::int64_t(mtime), error)) {
                error = stream + ": " + error;
                return false;
            }
        } else {
            // Links, devices, long names: none is in what the disc's build writes.
            error = stream + ": refused " + path + ", of type '" + std::string(1, type) + "'";
            return false;
        }
    }
}

bool readXzFile(const std::string &path, std::size_t limit, std::string &text, std::string &error)
{
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    XzReader reader(in.fd);
    text.clear();
    unsigned char buffer[1 << 16];
    for (;;) {
        // Less than a full buffer means the stream has ended. Contents of exactly 64 KiB take a
        // second call, which returns 0.
        const std::size_t got = reader.readSome(buffer, sizeof buffer, error);
        if (got == SIZE_MAX) {
            error = path + ": " + error;
            return false;
        }
        text.append(reinterpret_cast<const char *>(buffer), got);
        // Tested after appending, so memory may exceed `limit` by up to one buffer. Exactly
        // `limit` bytes pass; on failure `text` keeps what was read so far.
        if (text.size() > limit) {
            error = path + " is too large";
            return false;
        }
        if (got < sizeof buffer)
            return true;
    }
}

void setFolderTimes(int folder, const std::vector<FolderTime> &folderTimes)
{
    // From last to first, so that a path listed twice ends up with the time of its first entry.
    // Errors are passed over.
    for (auto it = folderTimes.rbegin(); it != folderTimes.rend(); ++it) {
        const timespec times[2] = {{it->mtime, 0}, {it->mtime, 0}};
        ::utimensat(folder, it->path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}
