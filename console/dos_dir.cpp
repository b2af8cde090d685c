/*
 * Turns a wildcard mask into a sorted vector of entries, and searches PATH with the same listing.
 * ReadDirectory cuts the mask into drive, directory and pattern, resolves the directory to a host
 * path, and passes the names it reads through three gates in turn: the pattern match, the file
 * type, then the selection. What survives is sorted through a separate array of upper-cased keys.
 * FindOnPath repeats that listing in one directory after another until one gives a result, so the
 * mask and sorting rules of ReadDirectory decide what it finds.
 */
#include "console/dos_dir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>

#include "console/dos_env.h"
#include "console/dos_path.h"
#include "console/dos_path_parts.h"
#include "console/dos_time.h"

namespace kaldo {
namespace {

struct NameExt {
    std::string_view name;
    std::string_view ext;
};

// Split at the last "."; a leading "." (".profile", "..") starts the name, not an extension.
NameExt SplitNameExt(std::string_view n) {
    auto at = n.rfind('.');
    // "README." splits into "README" and an empty extension, just as "README" does, so a pattern
    // with a bare trailing dot asks for names without an extension.
    if (at == std::string_view::npos || at == 0 || n == "..") return {n, {}};
    return {n.substr(0, at), n.substr(at + 1)};
}

// DOS wildcards over one part, case-insensitive: "*" any run, "?" any one character.
bool MatchPart(std::string_view pattern, std::string_view text) {
    // Greedy scan that remembers only the latest "*": on a mismatch that star takes one more
    // character and matching resumes behind it. With "*ab" against "aab", the "b" fails at the
    // second "a", the star swallows the first "a", and the rest then matches.
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// What a DOS search returns before the listing's own filter: hidden, system and
// directory entries only when the selection names them.
bool FoundBySearch(std::uint8_t attr, std::uint16_t selection) {
    constexpr std::uint16_t special = Attr::Hidden | Attr::System | Attr::Directory;
    // Special bits of attr that are not selected must be absent. A hidden directory (18) under
    // selection 16 leaves 2 and is dropped. AnyEntry lies outside these bits, so by itself it does
    // not bring in hidden entries or directories.
    return (attr & special & ~selection) == 0;
}

bool PassesFilter(std::uint8_t attr, std::uint16_t selection, bool parent) {
    constexpr std::uint16_t kinds = Attr::ReadOnly | Attr::Hidden | Attr::System | Attr::VolumeLabel;
    // A shared kind bit counts only when both sides agree on Archive: a read-only file (33) fails
    // selection 1 and passes 33. A plain file (32) shares no kind bit, so AnyEntry is what lets it
    // through.
    bool sameArchive = (attr & Attr::Archive) == (selection & Attr::Archive);
    if ((attr & selection & kinds) != 0 && sameArchive) return true;
    if ((attr & selection & Attr::Directory) != 0) return true;
    if ((selection & Attr::AnyEntry) != 0) return true;
    return parent && (attr & Attr::Directory) != 0;
}

// Compares device and inode instead of the path text, so a root reached through a link or through
// ".." is recognised too.
bool IsRootDirectory(const std::string& hostDir) {
    struct stat dir, root;
    if (::stat(hostDir.empty() ? "." : hostDir.c_str(), &dir) != 0 || ::stat("/", &root) != 0)
        return false;
    return dir.st_dev == root.st_dev && dir.st_ino == root.st_ino;
}

}  // namespace

std::vector<DirEntry> ReadDirectory(std::string_view mask, std::uint16_t selection) {
    std::vector<DirEntry> entries;
    PStr<1> drive{};
    if (mask.size() >= 2 && mask[1] == ':') {
        drive.assign(mask.substr(0, 1));
        mask.remove_prefix(2);
    }
    auto lastSep = mask.find_last_of("\\/");
    std::string_view dir = lastSep == std::string_view::npos ? std::string_view() : mask.substr(0, lastSep + 1);
    std::string_view pattern = mask.substr(dir.size());
    if (pattern.empty()) return entries;

    std::string hostDir;
    if (!dir.empty()) {
        std::optional<std::string> found = ResolveExisting(dir, /*wantDirectory=*/true);
        if (!found) return entries;
        hostDir = *found;
    }
    NameExt want = SplitNameExt(pattern);
    bool atRoot = IsRootDirectory(hostDir);

    DIR* d = ::opendir(hostDir.empty() ? "." : hostDir.c_str());
    if (!d) return entries;
    while (const dirent* e = ::readdir(d)) {
        // This view points into the readdir record, which the next readdir may overwrite; names
        // that are kept are copied into strings below.
        std::string_view hostName(e->d_name);
        bool parent = hostName == "..";
        if (hostName == "." || (parent && atRoot)) continue;
        NameExt parts = SplitNameExt(hostName);
        if (!MatchPart(want.name, parts.name) || !MatchPart(want.ext, parts.ext)) continue;

        std::string hostPath = JoinHost(hostDir, hostName);
        struct stat st;
        if (::stat(hostPath.c_str(), &st) != 0) continue;
        std::uint8_t attr = 0;
        if (S_ISDIR(st.st_mode)) attr |= Attr::Directory;
        else if (S_ISREG(st.st_mode)) attr |= Attr::Archive;
        else continue;
        if (hostName.front() == '.' && !parent) attr |= Attr::Hidden;
        if ((st.st_mode & S_IWUSR) == 0) attr |= Attr::ReadOnly;
        if (!FoundBySearch(attr, selection) || !PassesFilter(attr, selection, parent)) continue;

        std::tm local{};
        DosStamp stamp{0, 0};
        if (::localtime_r(&st.st_mtime, &local)) stamp = ToDosStamp(local);
        DirEntry& entry = entries.emplace_back();
        entry.drive = drive;
        entry.dir = std::string(dir);
        entry.name = std::string(parts.name);
        if ((attr & (Attr::Directory | Attr::VolumeLabel)) == 0) entry.ext = std::string(parts.ext);
        constexpr auto maxSize = std::numeric_limits<std::uint32_t>::max();
        // Directories have no size of their own in a DOS listing; files past 4 GiB show the largest.
        if ((attr & Attr::Directory) != 0) entry.size = 0;
        else entry.size = static_cast<std::uint64_t>(st.st_size) > maxSize ? maxSize
                                                                             : static_cast<std::uint32_t>(st.st_size);
        entry.date = stamp.date;
        entry.time = stamp.time;
        entry.attr = attr;
        entry.hostPath = std::move(hostPath);
    }
    ::closedir(d);

    struct Keyed {
        std::string name, ext;
        DirEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    // The keys hold pointers into entries, so entries must not grow or be reordered until its
    // elements have been moved into sorted.
    for (DirEntry& e : entries) keyed.push_back({UpperAsciiCopy(e.name), UpperAsciiCopy(e.ext), &e});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.name != b.name) return a.name < b.name;
        if (a.ext != b.ext) return a.ext < b.ext;
        // Names that differ only in case have equal keys; the stored spelling then decides,
        // "README" before "Readme", so the order does not depend on how readdir delivers them.
        if (a.entry->name != b.entry->name) return a.entry->name < b.entry->name;
        return a.entry->ext < b.entry->ext;
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (Keyed& k : keyed) sorted.push_back(std::move(*k.entry));
    return sorted;
}

std::string BuildPath(const DirEntry& entry) {
    std::string path;
    if (!entry.drive.empty()) {
        path += entry.drive.view();
        path += ':';
    }
    // The directory part brings its own trailing separator, so none is added: "C", "\SRC\", "MAIN"
    // and "PAS" give "C:\SRC\MAIN.PAS".
    path += entry.dir;
    path += entry.name;
    if (!entry.ext.empty()) {
        path += '.';
        path += entry.ext;
    }
    return path;
}

std::string FindOnPath(std::string_view name) {
    std::vector<DirEntry> found = ReadDirectory(name, Attr::AnyEntry);
    if (found.empty()) {
        PathList pathList;
        std::string dir = FirstPathDir(pathList, DriverPathList());
        while (found.empty() && !dir.empty()) {
            found = ReadDirectory(dir + "/" + std::string(name), Attr::AnyEntry);
            if (found.empty()) dir = NextPathDir(pathList);
        }
    }
    return found.empty() ? std::string() : ExpandFullPath(found.front().hostPath);
}

}  // namespace kaldo
