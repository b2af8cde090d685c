#include "console/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "console/dos_path_parts.h"

namespace kaldo {
namespace {

enum class Want { File, Directory };

bool IsKind(const std::string& path, Want want) {
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return false;
    return want == Want::Directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The name in directory dir (host path, "" for the current one) that equals comp when
// upper-cased and is of the wanted kind; the lowest such name when there are several.
std::optional<std::string> MatchInDirectory(const std::string& dir, std::string_view comp, Want want) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == ".." || !EqualsNoCase(name, comp)) continue;
        if (best && name >= *best) continue;
        if (IsKind(JoinHost(dir, name), want)) best = std::string(name);
    }
    ::closedir(d);
    return best;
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

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::optional<std::string> ResolveExisting(std::string_view dosName, bool wantDirectory) {
    DosNameParts parts = SplitDosName(dosName);
    if (parts.components.empty() && !parts.absolute) return std::nullopt;
    if (parts.trailingSeparator && !wantDirectory) return std::nullopt;
    Want last = wantDirectory ? Want::Directory : Want::File;

    std::string asWritten = parts.absolute ? "/" : "";
    for (std::string_view comp : parts.components) asWritten = JoinHost(asWritten, comp);
    if (IsKind(asWritten, last)) return asWritten;

    std::string path = parts.absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        std::string_view comp = parts.components[i];
        Want want = i + 1 == parts.components.size() ? last : Want::Directory;
        std::string exact = JoinHost(path, comp);
        if (comp == "." || comp == ".." || IsKind(exact, want)) {
            path = std::move(exact);
            continue;
        }
        std::optional<std::string> found = MatchInDirectory(path, comp, want);
        if (!found) return std::nullopt;
        path = JoinHost(path, *found);
    }
    if (!IsKind(path, last)) return std::nullopt;
    return path;
}

std::string ToHostPath(std::string_view dosName) {
    DosNameParts parts = SplitDosName(dosName);
    std::string path = parts.absolute ? "/" : "";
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
        std::error_code ec;
        cwd = std::filesystem::current_path(ec).string();
        for (std::string_view comp : SplitDosName(cwd).components) folded.push_back(comp);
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

std::string FileNameOf(std::string_view path) {
    auto at = path.find_last_of(":\\/");
    std::string_view name = at == std::string_view::npos ? path : path.substr(at + 1);
    return std::string(name.substr(0, 12));
}

}  // namespace kaldo
