/*
 * Works out which shared libraries a start can take from the host and which must come from the
 * disc. Host copies are located through the loader's cache and the usual folders, and their ELF
 * sections are read from a mapping without loading them. librariesTheHostHolds first judges a
 * library's host copies against the manifest, then calls librariesFromTheDisc repeatedly, dropping
 * host copies that don't fit the disc's libraries until the two sets agree. What can't be read
 * counts as not offered, which leads to the disc's copy.
 */
#include "hostlibs.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// A file mapped for reading, bounds-checked.
class Mapped {
public:
    // Any failure leaves data_ null, which makes at() return null and string() return empty, so
    // callers need no separate check for opening. Empty files are left out because mmap refuses a
    // length of zero. The mapping outlives the descriptor, which is closed at once.
    explicit Mapped(const std::string &path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void *data = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                data_ = static_cast<const unsigned char *>(data);
                size_ = std::size_t(st.st_size);
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~Mapped()
    {
        if (data_)
            ::munmap(const_cast<unsigned char *>(data_), size_);
    }
    Mapped(const Mapped &) = delete;
    Mapped &operator=(const Mapped &) = delete;

    // Returns null unless `count` whole items fit from `offset`. Dividing the remaining size
    // avoids overflow in count times sizeof: with 100 bytes, offset 64 and 24-byte items, 36 / 24
    // allows one item and refuses two. A count of zero gives a pointer that must not be read.
    template <typename T> const T *at(std::uint64_t offset, std::uint64_t count = 1) const
    {
        if (!data_ || offset > size_ || count > (size_ - offset) / sizeof(T))
            return nullptr;
        return reinterpret_cast<const T *>(data_ + offset);
    }
    // `limit` is an absolute file offset, not a length. The string stops at the first NUL, at
    // `limit` or at the end of the file, whichever comes first.
    std::string string(std::uint64_t offset, std::uint64_t limit) const
    {
        if (!data_ || offset >= size_ || offset >= limit)
            return {};
        const std::uint64_t end = std::min<std::uint64_t>(limit, size_);
        return std::string(reinterpret_cast<const char *>(data_ + offset),
                           strnlen(reinterpret_cast<const char *>(data_ + offset), std::size_t(end - offset)));
    }

private:
    const unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
};

// What a host library offers, read from its section headers.
struct Offers {
    // Set only when at least one defined symbol was found; without it, satisfies() refuses the
    // copy.
    bool read = false;
    std::set<std::string> versions;
    std::set<std::string> symbols; // defined ones
    std::set<std::string> undefined;
    std::set<std::string> needs;
    std::map<std::string, std::set<std::string>> neededVersions; // by the soname they are needed of
};

// Collects the names a library defines and needs in one pass over its sections. Anything but a
// 64-bit x86 ELF file comes back with `read` false, so a 32-bit copy counts as unusable, not as an
// error.
Offers offersOf(const std::string &path)
{
    Offers offers;
    const Mapped file(path);
    const auto *header = file.at<Elf64_Ehdr>(0);
    // The section headers are indexed as an array of Elf64_Shdr below, so the file's own entry
    // size has to match that type.
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
        || header->e_machine != EM_X86_64 || header->e_shentsize != sizeof(Elf64_Shdr))
        return offers;
    const auto *sections = file.at<Elf64_Shdr>(header->e_shoff, header->e_shnum);
    if (!sections)
        return offers;
    // Looks up a name in the string table that a section points to with sh_link. Offsets count
    // from that table's start, and its end bounds the string.
    auto strings = [&](std::uint32_t index, std::uint64_t offset) {
        if (index >= header->e_shnum)
            return std::string();
        const Elf64_Shdr &table = sections[index];
        return file.string(table.sh_offset + offset, table.sh_offset + table.sh_size);
    };
    for (std::size_t i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr &section = sections[i];
        if (section.sh_type == SHT_DYNSYM) {
            const std::uint64_t count = section.sh_size / sizeof(Elf64_Sym);
            const auto *symbols = file.at<Elf64_Sym>(section.sh_offset, count);
            for (std::uint64_t s = 0; symbols && s < count; ++s) {
                // Nameless entries, such as the null symbol that opens the table, are skipped. A
                // symbol without a section is one this library expects from another.
                if (symbols[s].st_name)
                    (symbols[s].st_shndx != SHN_UNDEF ? offers.symbols : offers.undefined)
                        .insert(strings(section.sh_link, symbols[s].st_name));
            }
        } else if (section.sh_type == SHT_GNU_verdef) {
            // Version definitions form a chain in which vd_next is the distance from the current
            // record to the next, with 0 at the end. The cap of 10000 bounds the walk whatever
            // count a file claims.
            std::uint64_t offset = section.sh_offset;
            for (std::uint32_t n = 0; n < section.sh_info && n < 10000; ++n) {
                const auto *definition = file.at<Elf64_Verdef>(offset);
                if (!definition)
                    break;
                // The base definition names the library itself, not a version. Only the first
                // auxiliary record is read: it holds the version's own name, and later ones name
                // its parents.
                if (const auto *aux = file.at<Elf64_Verdaux>(offset + definition->vd_aux);
                    aux && !(definition->vd_flags & VER_FLG_BASE))
                    offers.versions.insert(strings(section.sh_link, aux->vda_name));
                if (!definition->vd_next)
                    break;
                offset += definition->vd_next;
            }
        } else if (section.sh_type == SHT_GNU_verneed) {
            std::uint64_t offset = section.sh_offset;
            for (std::uint32_t n = 0; n < section.sh_info && n < 10000; ++n) {
                const auto *need = file.at<Elf64_Verneed>(offset);
                if (!need)
                    break;
                // Two chains, one inside the other: the outer has a record for each library
                // needed, the inner the versions wanted of it. The offsets in both are relative to
                // the record that holds them.
                std::set<std::string> &versions = offers.neededVersions[strings(section.sh_link, need->vn_file)];
                std::uint64_t auxOffset = offset + need->vn_aux;
                for (std::uint16_t a = 0; a < need->vn_cnt; ++a) {
                    const auto *aux = file.at<Elf64_Vernaux>(auxOffset);
                    if (!aux)
                        break;
                    versions.insert(strings(section.sh_link, aux->vna_name));
                    if (!aux->vna_next)
                        break;
                    auxOffset += aux->vna_next;
                }
                if (!need->vn_next)
                    break;
                offset += need->vn_next;
            }
        } else if (section.sh_type == SHT_DYNAMIC) {
            const std::uint64_t count = section.sh_size / sizeof(Elf64_Dyn);
            const auto *entries = file.at<Elf64_Dyn>(section.sh_offset, count);
            // DT_NULL ends the table even where the section has spare entries after it.
            for (std::uint64_t e = 0; entries && e < count && entries[e].d_tag != DT_NULL; ++e) {
                if (entries[e].d_tag == DT_NEEDED)
                    offers.needs.insert(strings(section.sh_link, entries[e].d_un.d_val));
            }
        }
    }
    offers.read = !offers.symbols.empty();
    return offers;
}

// Every path that the loader's cache gives for a soname, for this machine's
// kind of library (64-bit x86, glibc).
std::vector<std::string> cachedPaths(const std::string &soname)
{
    std::vector<std::string> paths;
    const Mapped cache("/etc/ld.so.cache");
    static const char magic[] = "glibc-ld.so.cache1.1";
    // Header and Entry mirror the cache's layout on disk, 48 and 24 bytes. Their fields can't be
    // reordered or resized, the unused ones included.
    struct Header {
        char magic[20];
        std::uint32_t libraries, stringsLength;
        std::uint8_t flags, unused[3];
        std::uint32_t extension, unused2[3];
    };
    struct Entry {
        std::int32_t flags;
        std::uint32_t key, value, osVersion;
        std::uint64_t hwcap;
    };
    std::uint64_t start = 0;
    const auto *head = cache.at<Header>(0);
    // An old cache begins with the old format, then the new.
    if (head && std::memcmp(head->magic, "ld.so-1.7.0", 11) == 0) {
        const auto *count = cache.at<std::uint32_t>(12);
        if (!count)
            return paths;
        // The old part is a 16-byte head and 12 bytes an entry, and the new part starts at the
        // next multiple of 8. With 3 entries, 16 + 36 = 52 is rounded up to 56.
        start = (16 + std::uint64_t(*count) * 12 + 7) & ~std::uint64_t(7);
        head = cache.at<Header>(start);
    }
    // The comparison leaves out the literal's NUL, since the 20 characters fill the header's field
    // completely.
    if (!head || std::memcmp(head->magic, magic, sizeof magic - 1) != 0)
        return paths;
    const auto *entries = cache.at<Entry>(start + sizeof(Header), head->libraries);
    for (std::uint32_t i = 0; entries && i < head->libraries; ++i) {
        constexpr std::int32_t x8664Libc6 = 0x0303;
        if (entries[i].flags != x8664Libc6)
            continue;
        // Key and value are offsets from the start of the new format, not of the file, hence
        // `start`. The limit is set to the maximum, so the end of the file is the bound.
        if (cache.string(start + entries[i].key, std::uint64_t(-1)) == soname)
            paths.push_back(cache.string(start + entries[i].value, std::uint64_t(-1)));
    }
    return paths;
}

// Returns the cache's paths and then those in the usual folders, for libraries the cache lacks.
// The same file may appear twice; that costs a second reading but doesn't change the verdict, as
// callers want each copy to pass.
std::vector<std::string> hostPaths(const std::string &soname)
{
    std::vector<std::string> paths = cachedPaths(soname);
    for (const char *folder : {"/lib/x86_64-linux-gnu/", "/usr/lib/x86_64-linux-gnu/", "/lib64/", "/usr/lib64/"}) {
        if (::access((folder + soname).c_str(), R_OK) == 0)
            paths.push_back(folder + soname);
    }
    return paths;
}

// Demands every version and symbol the manifest lists. With nothing listed, any copy that could be
// read passes.
bool satisfies(const Offers &offers, const Library &library)
{
    if (!offers.read)
        return false;
    for (const std::string &version : library.versions) {
        if (!offers.versions.count(version))
            return false;
    }
    for (const std::string &symbol : library.symbols) {
        if (!offers.symbols.count(symbol))
            return false;
    }
    return true;
}

} // namespace

namespace {

// Whether the host's copy of a library, which takes `need` from the disc,
// finds there what it takes: every version it needs of it, and every
// symbol it could take from the host's own copy of `need`.
bool takesFromTheDisc(const Offers &host, const std::string &need, const Library &discCopy)
{
    // A version missing from the disc's copy refuses the pair at once, also where the disc's copy
    // has no versions at all.
    if (const auto versions = host.neededVersions.find(need); versions != host.neededVersions.end()) {
        for (const std::string &version : versions->second) {
            if (!discCopy.providesVersions.count(version))
                return false;
        }
    }
    // A library with versions is judged by them alone.
    if (!discCopy.providesVersions.empty())
        return true;
    // With neither versions nor symbols on record, nothing shows that the disc's copy is enough,
    // so the host's library is refused.
    if (discCopy.provides.empty())
        return false;
    // An undefined symbol doesn't say which library it comes from, so the host's own copy of
    // `need` is used to tell. If the host library lacks f and g and that copy defines only f, then
    // only f must be in the disc's copy.
    for (const std::string &path : hostPaths(need)) {
        const Offers hostCopy = offersOf(path);
        for (const std::string &symbol : host.undefined) {
            if (hostCopy.symbols.count(symbol) && !discCopy.provides.count(symbol))
                return false;
        }
    }
    return true;
}

} // namespace

std::set<std::string> librariesTheHostHolds(const Manifest &manifest)
{
    // First each library alone: every copy the loader might take is good.
    std::map<std::string, std::vector<Offers>> held;
    for (const auto &[soname, library] : manifest.libraries) {
        if (!library.hostMayHold)
            continue;
        std::vector<Offers> copies;
        for (const std::string &path : hostPaths(soname))
            copies.push_back(offersOf(path));
        // A library with no copy on the host must not pass merely because the loop below finds
        // nothing to object to.
        bool good = !copies.empty();
        for (const Offers &copy : copies)
            good = good && satisfies(copy, library);
        if (good)
            held[soname] = std::move(copies);
    }
    // Then together. A host copy takes each library it needs from what is
    // loaded already: a library the start takes from the disc must have
    // what the host copy takes of it, or the host copy is not used.
    for (bool changed = true; changed;) {
        // Dropping one library can undo another: if A needs B and B is dropped, B may now come
        // from the disc and A must be judged against that copy. So passes repeat until one drops
        // nothing. Each further pass follows at least one removal, and nothing is added back, so
        // the loop ends.
        changed = false;
        std::set<std::string> holds;
        for (const auto &entry : held)
            holds.insert(entry.first);
        // Computed before this pass drops anything and not updated during it; a removal sets
        // `changed`, and the next pass works with the new set.
        const std::set<std::string> fromDisc = librariesFromTheDisc(manifest, holds);
        for (auto it = held.begin(); it != held.end();) {
            bool met = true;
            for (const Offers &copy : it->second) {
                for (const std::string &need : copy.needs) {
                    // The lookup with at() can't miss, because fromDisc holds only names found in
                    // the manifest.
                    if (fromDisc.count(need))
                        met = met && takesFromTheDisc(copy, need, manifest.libraries.at(need));
                }
            }
            if (met) {
                ++it;
            } else {
                it = held.erase(it);
                changed = true;
            }
        }
    }
    std::set<std::string> holds;
    for (const auto &entry : held)
        holds.insert(entry.first);
    return holds;
}

// Follows needs outward from alwaysNeeds with a list of pending names. A library the host holds
// ends its branch: if A needs C and the host holds A, then C is taken from the disc only if
// something else there leads to it.
std::set<std::string> librariesFromTheDisc(const Manifest &manifest, const std::set<std::string> &hostHolds)
{
    std::set<std::string> fromDisc;
    std::vector<std::string> pending(manifest.alwaysNeeds.begin(), manifest.alwaysNeeds.end());
    while (!pending.empty()) {
        const std::string soname = pending.back();
        pending.pop_back();
        const auto library = manifest.libraries.find(soname);
        // Names the manifest doesn't know are skipped. The failed insert of a name already taken
        // stops libraries that need each other from looping forever.
        if (library == manifest.libraries.end() || hostHolds.count(soname) || !fromDisc.insert(soname).second)
            continue;
        pending.insert(pending.end(), library->second.needs.begin(), library->second.needs.end());
    }
    return fromDisc;
}
