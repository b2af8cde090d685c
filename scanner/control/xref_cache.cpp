#include "scanner/control/xref_cache.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "console/dos_time.h"

namespace kaldo {

struct XrefFileCache::Files {
    struct File {
        off_t size;
        timespec modified, changed;
        std::shared_ptr<const ParsedXref> parsed;
    };
    struct Identity {
        dev_t device;
        ino_t inode;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& i) const {
            return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(i.inode) * 0x9E3779B97F4A7C15ull ^
                                              static_cast<std::uint64_t>(i.device));
        }
    };
    std::mutex lock;
    // By the file itself: the same file found under another name is the same file.
    std::unordered_map<Identity, File, IdentityHash> byFile;

    void Put(const struct stat& st, std::shared_ptr<const ParsedXref> parsed) {
        std::lock_guard<std::mutex> hold(lock);
        byFile[{st.st_dev, st.st_ino}] = {st.st_size, st.st_mtim, st.st_ctim, std::move(parsed)};
    }
};

XrefFileCache::XrefFileCache() : files(std::make_unique<Files>()) {}
XrefFileCache::~XrefFileCache() = default;

std::shared_ptr<const ParsedXref> XrefFileCache::Find(const std::string&, const struct stat& st) {
    std::lock_guard<std::mutex> hold(files->lock);
    auto it = files->byFile.find({st.st_dev, st.st_ino});
    if (it == files->byFile.end()) return nullptr;
    const Files::File& c = it->second;
    if (c.size == st.st_size && SameFileTime(c.modified, st.st_mtim) && SameFileTime(c.changed, st.st_ctim))
        return c.parsed;
    return nullptr;
}

bool XrefFileCache::Keep(const std::string&, const struct stat& st, std::size_t size,
                         std::shared_ptr<const ParsedXref> parsed) {
    // Kept only when the file was last changed well before it was read: a change within
    // the same tick of a coarse clock would leave the time stamps as they were.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (st.st_ctim.tv_sec + 2 <= now.tv_sec && st.st_mtim.tv_sec + 2 <= now.tv_sec &&
        static_cast<std::size_t>(st.st_size) == size) {
        files->Put(st, std::move(parsed));
        return true;
    }
    return false;
}

void XrefFileCache::KeepWritten(const struct stat& st, std::shared_ptr<const ParsedXref> parsed) {
    files->Put(st, std::move(parsed));
}

}  // namespace kaldo
