/*
 * Looks up programs and data files by name in a fixed order of directories, where the first hit
 * ends the search. Programs go through ExecutableIn, which resolves the name and demands execute
 * permission, in ownDir and then along PATH. Data files need only exist; they are sought with
 * FindOnPath first and in a short list of fixed directories after it. A miss is an empty string
 * and a hit an absolute path.
 */
#include "console/dos_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "console/dos_dir.h"
#include "console/dos_env.h"
#include "console/dos_path.h"
#include "console/dos_path_parts.h"

namespace kaldo {
namespace {

// Device and inode identify a directory whatever its spelling, so a link to the current directory
// counts as the current one.
bool SameDirectory(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string ExecutableIn(const std::string& dir, std::string_view name) {
    std::optional<std::string> found = ResolveExisting(JoinHost(dir, name));
    // A match without execute permission counts as a miss, so the search moves on to the next
    // directory.
    if (!found || !IsExecutableFile(*found)) return {};
    return ExpandFullPath(*found);
}

// A directory of PATH that may hold programs: absolute, and not the current directory
// when that is excluded (unless allowed names it).
std::string SearchPath(std::string_view name, bool skipCurrentDirectory, const std::string& allowed) {
    PathList pathList;
    for (std::string dir = FirstPathDir(pathList, DriverPathList()); !dir.empty(); dir = NextPathDir(pathList)) {
        if (dir.front() != '/') continue;
        if (skipCurrentDirectory && SameDirectory(dir, ".") && (allowed.empty() || !SameDirectory(dir, allowed)))
            continue;
        std::string found = ExecutableIn(dir, name);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindExecutableOnPath(std::string_view name, bool skipCurrentDirectory) {
    return SearchPath(name, skipCurrentDirectory, {});
}

std::string OwnDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // With an empty result FindProgram and FindDataFile skip the steps that look in ownDir.
    if (ec) return {};
    return exe.parent_path().string();
}

std::string FindProgram(std::string_view name, const std::string& ownDir) {
    if (name.empty()) return {};
    if (!ownDir.empty()) {
        std::string found = ExecutableIn(ownDir, name);
        if (!found.empty()) return found;
    }
    return SearchPath(name, /*skipCurrentDirectory=*/true, ownDir);
}

std::string FindDataFile(std::string_view name, const std::string& ownDir) {
    if (name.empty()) return {};
    // Here name acts as a wildcard mask; in the directories below, "*" and "?" have no special
    // meaning.
    std::string found = FindOnPath(name);
    if (!found.empty()) return found;
    std::vector<std::string> dirs;
#ifdef KALDO_DATA_DIR
    dirs.emplace_back(KALDO_DATA_DIR);
#endif
    if (!ownDir.empty()) {
        dirs.push_back(ownDir);
        dirs.push_back(JoinHost(ownDir, "../share/kaldo"));
    }
    for (const std::string& dir : dirs) {
        if (std::optional<std::string> file = ResolveExisting(JoinHost(dir, name))) return ExpandFullPath(*file);
    }
    return {};
}

}  // namespace kaldo
