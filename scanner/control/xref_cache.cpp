#include "scanner/control/xref_cache.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <unordered_map>

#include "console/dos_time.h"

namespace kaldo {

struct XrefFileCache::Files {
    struct File {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified, changed;
        std::shared_ptr<const ParsedXref> parsed;
    };
    std::mutex lock;
    std::unordered_map<std::string, File> byPath;
};

XrefFileCache::XrefFileCache() : files(std::make_unique<Files>()) {}
XrefFileCache::~XrefFileCache() = default;

std::shared_ptr<const ParsedXref> XrefFileCache::Find(const std::string& path, const struct stat& st) {
    std::lock_guard<std::mutex> hold(files->lock);
    auto it = files->byPath.find(path);
    if (it == files->byPath.end()) return nullptr;
    const Files::File& c = it->second;
    if (c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size && SameFileTime(c.modified, st.st_mtim) &&
        SameFileTime(c.changed, st.st_ctim))
        return c.parsed;
    return nullptr;
}

bool XrefFileCache::Keep(const std::string& path, const struct stat& st, std::size_t size,
                         std::shared_ptr<const ParsedXref> parsed) {
    // Kept only when the file was last changed well before it was read: a change within
    // the same tick of a coarse clock would leave the time stamps as they were.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (st.st_ctim.tv_sec + 2 <= now.tv_sec && st.st_mtim.tv_sec + 2 <= now.tv_sec &&
        static_cast<std::size_t>(st.st_size) == size) {
        std::lock_guard<std::mutex> hold(files->lock);
        files->byPath[path] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, std::move(parsed)};
        return true;
    }
    return false;
}

}  // namespace kaldo
