#include "console/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/dos_path_parts.h"
#include "console/folder_listing.h"

namespace kaldo {
namespace {

enum class Want { File, Directory };

bool IsKind(const std::string& path, Want want, struct stat* seen = nullptr) {
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return false;
    if (!(want == Want::Directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) return false;
    if (seen != nullptr) *seen = st;
    return true;
}

// IsKind for a file, by opening it: `opened` receives the descriptor when it is one. A file
// that exists but cannot be opened is still found, by a look at it.
bool IsFileOpening(const std::string& path, struct stat* seen, int* opened) {
    // Neither a FIFO nor a terminal may act on being opened before it is known not to be a file.
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT && errno != ENOTDIR && IsKind(path, Want::File, seen);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (seen != nullptr) *seen = st;
    *opened = fd;
    return true;
}

const std::string* keptWorkingDirectory = nullptr;

// The name in directory dir (host path, "" for the current one) that equals comp when
// upper-cased and is of the wanted kind; the lowest such name when there are several.
std::optional<std::string> MatchInDirectory(const std::string& dir, std::string_view comp, Want want,
                                            struct stat* seen = nullptr) {
    const std::optional<std::vector<std::string>> names = FolderNamesLike(dir, UpperAsciiCopy(comp));
    if (!names) return std::nullopt;
    for (const std::string& name : *names)  // in ascending order: the first that fits is the lowest
        if (IsKind(JoinHost(dir, name), want, seen)) return name;
    return std::nullopt;
}

}  // namespace

DosNameParts SplitDosName(std::string_view dosName) {
    DosNameParts parts;
    if (dosName.size() >= 2 && dosName[1] == ':') dosName.remove_prefix(2);
    parts.absolute = !dosName.empty() && IsDosSeparator(dosName.front());
    parts.trailingSeparator = !dosName.empty() && IsDosSeparator(dosName.back());
    std::size_t i = 0;
    while (i < dosName.size()) {
        while (i < dosName.size() && IsDosSeparator(dosName[i])) ++i;
        std::size_t start = i;
        while (i < dosName.size() && !IsDosSeparator(dosName[i])) ++i;
        if (i > start) parts.components.push_back(dosName.substr(start, i - start));
    }
    return parts;
}

std::string JoinHost(const std::string& base, std::string_view comp) {
    std::string out = base;
    if (!out.empty() && out.back() != '/') out += '/';
    out += comp;
    return out;
}

std::string UpperAsciiCopy(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

std::optional<std::string> ResolveExisting(std::string_view dosName, bool wantDirectory, struct stat* seen,
                                           int* opened) {
    if (opened != nullptr) *opened = -1;
    DosNameParts parts = SplitDosName(dosName);
    if (parts.components.empty() && !parts.absolute) return std::nullopt;
    if (parts.trailingSeparator && !wantDirectory) return std::nullopt;
    Want last = wantDirectory ? Want::Directory : Want::File;

    std::string asWritten = parts.absolute ? "/" : "";
    for (std::size_t i = 0; i + 1 < parts.components.size(); ++i) asWritten = JoinHost(asWritten, parts.components[i]);
    const std::string_view name = parts.components.empty() ? std::string_view{} : parts.components.back();
    // Not in its folder as written, nor in any case: the folders are taken as written when
    // they exist so, and no other spelling of them is tried, so it is nowhere. A name not in
    // a folder read before (a unit's XREF file looked for in the current folder first) so
    // takes one look at the folder instead of a look at the name and then one at the folder.
    if (!name.empty() && name != "." && name != ".." && KeptListingLacks(asWritten, UpperAsciiCopy(name)))
        return std::nullopt;
    if (!name.empty()) asWritten = JoinHost(asWritten, name);
    if (opened != nullptr && last == Want::File ? IsFileOpening(asWritten, seen, opened)
                                                : IsKind(asWritten, last, seen))
        return asWritten;

    std::string path = parts.absolute ? "/" : "";
    bool writtenSoFar = true;  // every component so far taken as written
    bool lastChecked = false;  // the last component was found to be of the wanted kind
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        std::string_view comp = parts.components[i];
        const bool lastComp = i + 1 == parts.components.size();
        Want want = lastComp ? last : Want::Directory;
        std::string exact = JoinHost(path, comp);
        if (comp == "." || comp == "..") {
            path = std::move(exact);
            lastChecked = false;
            continue;
        }
        // The whole name as written is known not to be there.
        if (!(lastComp && writtenSoFar) && IsKind(exact, want, lastComp ? seen : nullptr)) {
            path = std::move(exact);
            lastChecked = true;
            continue;
        }
        std::optional<std::string> found = MatchInDirectory(path, comp, want, lastComp ? seen : nullptr);
        if (!found) return std::nullopt;
        path = JoinHost(path, *found);
        writtenSoFar = false;
        lastChecked = true;
    }
    if (!lastChecked && !IsKind(path, last, seen)) return std::nullopt;
    return path;
}

std::string ToHostPath(std::string_view dosName) {
    DosNameParts parts = SplitDosName(dosName);
    std::string path = parts.absolute ? "/" : "";
    // When the folders exist as written (the common case) one look at the innermost does.
    const std::size_t folders = parts.components.size() - (parts.trailingSeparator ? 0 : 1);
    if (!parts.components.empty() && folders > 1) {
        std::string written = path;
        for (std::size_t i = 0; i < folders; ++i) written = JoinHost(written, parts.components[i]);
        if (IsKind(written, Want::Directory)) {
            if (folders < parts.components.size()) written = JoinHost(written, parts.components.back());
            if (parts.trailingSeparator && written.back() != '/') written += '/';
            return written;
        }
    }
    bool matching = true;
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        std::string_view comp = parts.components[i];
        bool lastComp = i + 1 == parts.components.size() && !parts.trailingSeparator;
        if (matching && !lastComp && comp != "." && comp != "..") {
            std::string exact = JoinHost(path, comp);
            if (IsKind(exact, Want::Directory)) {
                path = std::move(exact);
                continue;
            }
            if (std::optional<std::string> found = MatchInDirectory(path, comp, Want::Directory)) {
                path = JoinHost(path, *found);
                continue;
            }
            matching = false;
        }
        path = JoinHost(path, comp);
    }
    if (parts.trailingSeparator && !path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string ExpandFullPath(std::string_view name) {
    DosNameParts parts = SplitDosName(name);
    std::vector<std::string_view> folded;
    std::string cwd;
    if (!parts.absolute) {
        if (keptWorkingDirectory == nullptr) {
            std::error_code ec;
            cwd = std::filesystem::current_path(ec).string();
        }
        for (std::string_view comp : SplitDosName(keptWorkingDirectory ? *keptWorkingDirectory : cwd).components)
            folded.push_back(comp);
    }
    for (std::string_view comp : parts.components) {
        if (comp == ".") continue;
        if (comp == "..") {
            if (!folded.empty()) folded.pop_back();
            continue;
        }
        folded.push_back(comp);
    }
    std::string out;
    for (std::string_view comp : folded) {
        out += '/';
        out += comp;
    }
    if (out.empty() || (parts.trailingSeparator && !parts.components.empty())) out += '/';
    return out;
}

WorkingDirectoryKept::WorkingDirectoryKept() : before_(keptWorkingDirectory) {
    std::error_code ec;
    dir_ = std::filesystem::current_path(ec).string();
    keptWorkingDirectory = &dir_;
}

WorkingDirectoryKept::~WorkingDirectoryKept() { keptWorkingDirectory = before_; }

std::string FileNameOf(std::string_view path) {
    auto at = path.find_last_of(":\\/");
    std::string_view name = at == std::string_view::npos ? path : path.substr(at + 1);
    return std::string(name.substr(0, 12));
}

}  // namespace kaldo
