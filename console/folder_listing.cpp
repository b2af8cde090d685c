#include "console/folder_listing.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "console/dos_path_parts.h"
#include "console/dos_time.h"
#include "console/file_io.h"

namespace kaldo {
namespace {

struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};     // the folder's time when read, or when its notices were last taken
    std::time_t settled = 0;  // watched: a time before the notices were last taken, with the folder at `modified`
    bool watched = false;    // its changes come as notices
    std::set<std::pair<std::string, std::string>> names;  // (upper-cased, as written)
};

constexpr std::size_t KeptListings = 64;
constexpr std::uint32_t WatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Kept {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<Listing>> byPath;
    std::unordered_map<int, std::shared_ptr<Listing>> byWatch;
    int notices = -1;  // the change notices' descriptor, when open
    bool follow = true;
    std::size_t reads = 0;
};

Kept& Listings() {
    static Kept k;
    return k;
}

// File systems whose changes, from any process, reach the change notices: local ones.
// Network and user-space file systems can change without a notice.
bool ReportsChanges(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

// Every listing dropped; closing the descriptor ends every watch.
void DropAll(Kept& k) {
    k.byPath.clear();
    k.byWatch.clear();
    if (k.notices >= 0) ::close(k.notices);
    k.notices = -1;
}

// A watched folder that went away, or moved: its listing is no longer kept.
void DropWatch(Kept& k, int watch, bool removeWatch) {
    auto it = k.byWatch.find(watch);
    if (it == k.byWatch.end()) return;
    const std::shared_ptr<Listing> gone = it->second;
    k.byWatch.erase(it);
    for (auto p = k.byPath.begin(); p != k.byPath.end();) p = p->second == gone ? k.byPath.erase(p) : std::next(p);
    if (removeWatch && k.notices >= 0) ::inotify_rm_watch(k.notices, watch);
}

// Applies the notices that came since the last look to the watched listings.
void TakeNotices(Kept& k) {
    alignas(inotify_event) char buffer[16384];
    while (k.notices >= 0) {
        const ssize_t n = ReadSome(k.notices, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) DropAll(k);  // the notices cannot be read: nothing kept can be trusted
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                DropAll(k);  // notices were lost
                return;
            }
            if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                DropWatch(k, e->wd, (e->mask & IN_IGNORED) == 0);
                continue;
            }
            auto it = k.byWatch.find(e->wd);
            if (it == k.byWatch.end() || e->len == 0) continue;
            const std::string name(e->name);  // the name is padded with zeros
            if (e->mask & (IN_CREATE | IN_MOVED_TO))
                it->second->names.emplace(UpperAsciiCopy(name), name);
            else if (e->mask & (IN_DELETE | IN_MOVED_FROM))
                it->second->names.erase({UpperAsciiCopy(name), name});
        }
    }
}

bool SameFolder(const Listing& l, const struct stat& st) { return l.device == st.st_dev && l.inode == st.st_ino; }

// Whether a watched listing can have no notices waiting, so that taking them (a system
// call) can be skipped: the folder's time is the one seen when they were last taken, and
// lay two seconds before then, so a change since would have moved it.
bool Settled(const Listing& l, const struct stat& st) {
    return SameFileTime(l.modified, st.st_mtim) && l.modified.tv_sec + 2 <= l.settled;
}

std::time_t Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// The listing kept for `key` when it is still the folder's, seen as `st` by a look at
// time `now`, with the notices taken where they may be waiting; nil when there is none.
// `changed` is set when a listing of the same folder was dropped because the folder had
// changed since. Called with the lock held.
std::shared_ptr<Listing> KeptListing(Kept& k, const std::string& key, const struct stat& st, std::time_t now,
                                     bool* changed = nullptr) {
    auto it = k.byPath.find(key);
    if (it == k.byPath.end()) return nullptr;
    if (!SameFolder(*it->second, st)) {
        k.byPath.erase(it);
        return nullptr;
    }
    if (!it->second->watched) {
        if (SameFileTime(it->second->modified, st.st_mtim)) return it->second;
        k.byPath.erase(it);
        if (changed != nullptr) *changed = true;
        return nullptr;
    }
    if (Settled(*it->second, st)) return it->second;
    TakeNotices(k);
    it = k.byPath.find(key);  // taking them may have dropped it
    if (it == k.byPath.end() || !SameFolder(*it->second, st)) return nullptr;
    it->second->modified = st.st_mtim;
    it->second->settled = now;
    return it->second;
}

// The listing of the folder at `key`, which a look at time `now` saw as `st`, as it
// stands: kept or read now; nil when the folder cannot be read. Called with the lock held.
std::shared_ptr<Listing> ListingOf(Kept& k, const std::string& key, const struct stat& st, std::time_t now) {
    bool changed = false;
    if (std::shared_ptr<Listing> l = KeptListing(k, key, st, now, &changed)) return l;
    k.byPath.erase(key);
    TakeNotices(k);  // so that a listing of the same folder under another path is current
    DIR* d = ::opendir(key.c_str());
    if (!d) return nullptr;
    auto listing = std::make_shared<Listing>();
    struct stat opened;
    if (::fstat(::dirfd(d), &opened) != 0) opened = st;
    listing->device = opened.st_dev;
    listing->inode = opened.st_ino;
    listing->modified = opened.st_mtim;
    listing->settled = now;
    if (k.byPath.size() >= KeptListings) DropAll(k);
    // A folder that changes (it was read before and has changed since, or changed just
    // now) is watched from before the reading, through the folder just opened (not its
    // path, which may name another folder by now), so no change after the reading is
    // missed. A settled folder is kept by its time instead: a watch slows every opening
    // of the files in it a little.
    const bool changing = changed || opened.st_mtim.tv_sec + 2 > now;
    int watch = -1;
    if (changing && k.follow && ReportsChanges(::dirfd(d))) {
        if (k.notices < 0) k.notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (k.notices >= 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(::dirfd(d));
            watch = ::inotify_add_watch(k.notices, self.c_str(), WatchedEvents);
        }
    }
    if (watch >= 0) {
        // The same folder under another path: one listing for both.
        if (auto it = k.byWatch.find(watch); it != k.byWatch.end()) {
            if (it->second->device == listing->device && it->second->inode == listing->inode) {
                ::closedir(d);
                k.byPath[key] = it->second;
                return it->second;
            }
            DropWatch(k, watch, false);  // a number given again: what it named is gone
        }
        listing->watched = true;
    }
    ++k.reads;
    while (const dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        listing->names.emplace(UpperAsciiCopy(name), std::string(name));
    }
    ::closedir(d);
    if (watch >= 0) {
        k.byWatch[watch] = listing;
        k.byPath[key] = listing;
        return listing;
    }
    if (opened.st_mtim.tv_sec + 2 <= now) k.byPath[key] = listing;
    return listing;
}

std::string KeyOf(const std::string& dir) { return dir.empty() ? "." : dir; }

}  // namespace

std::optional<std::vector<std::string>> FolderNamesLike(const std::string& dir, const std::string& upper) {
    const std::string key = KeyOf(dir);
    const std::time_t now = Now();
    struct stat st;
    if (::stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    Kept& k = Listings();
    std::lock_guard<std::mutex> hold(k.lock);
    const std::shared_ptr<Listing> listing = ListingOf(k, key, st, now);
    if (!listing) return std::nullopt;
    std::vector<std::string> names;
    for (auto it = listing->names.lower_bound({upper, std::string()}); it != listing->names.end() && it->first == upper;
         ++it)
        names.push_back(it->second);
    return names;
}

bool KeptListingLacks(const std::string& dir, const std::string& upper) {
    const std::string key = KeyOf(dir);
    Kept& k = Listings();
    Listing seen;  // what the check needs of the kept listing, without its names
    {
        // No look at the folder when nothing is kept for it, or the name is there.
        std::lock_guard<std::mutex> hold(k.lock);
        auto it = k.byPath.find(key);
        if (it == k.byPath.end()) return false;
        const Listing& l = *it->second;
        if (auto n = l.names.lower_bound({upper, std::string()}); n != l.names.end() && n->first == upper) return false;
        seen.device = l.device;
        seen.inode = l.inode;
        seen.modified = l.modified;
        seen.settled = l.settled;
        seen.watched = l.watched;
    }
    const std::time_t now = Now();
    struct stat st;
    if (::stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !SameFolder(seen, st)) return false;
    if (!seen.watched) return SameFileTime(seen.modified, st.st_mtim);
    if (Settled(seen, st)) return true;
    // Notices may be waiting: taken, and the name looked for again.
    std::lock_guard<std::mutex> hold(k.lock);
    const std::shared_ptr<Listing> l = KeptListing(k, key, st, now);
    if (!l) return false;
    auto n = l->names.lower_bound({upper, std::string()});
    return n == l->names.end() || n->first != upper;
}

std::size_t FolderReads() {
    Kept& k = Listings();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.reads;
}

void FollowFolderChanges(bool on) {
    Kept& k = Listings();
    std::lock_guard<std::mutex> hold(k.lock);
    DropAll(k);
    k.follow = on;
}

}  // namespace kaldo
