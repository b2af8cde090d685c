/*
 * Searches for a file in a fixed order: the name as given if asked for, then the active directory,
 * then each directory of the path list. The first hit wins, and Look fills the result with the
 * full path, the file status and the DOS stamp.
 */
#include "scanner/core/find_file.h"

#include "console/dos_env.h"
#include "console/dos_path.h"
#include "console/dos_time.h"
#include "scanner/core/file_names.h"

namespace kaldo {

namespace {

bool Look(std::string_view dosName, FoundFile& out, int* opened) {
    struct stat seen;
    std::optional<std::string> host = ResolveExisting(dosName, false, &seen, opened);
    // A miss leaves `out` untouched, so FindFile can use one result for all its tries.
    if (!host) return false;
    out.fullName = ExpandFullPath(*host);
    out.seen = seen;
    if (std::optional<DosStamp> stamp = DosStampOf(seen.st_mtime)) {
        out.date = stamp->date;
        out.time = stamp->time;
    }
    return true;
}

}  // namespace

FoundFile FindFile(const ParamBlock& params, std::string_view name, std::string_view defaultExt, bool currentFirst,
                   int* opened) {
    FoundFile result;
    if (opened != nullptr) *opened = -1;
    // Later code reads name[0], which needs at least one character.
    if (name.empty()) return result;
    std::string working(name);
    if (!HasExtension(working)) {
        working += '.';
        // At most three characters of the default are used: "A" with "PASCAL" becomes "A.PASCAL"
        // cut to "A.PAS".
        working += defaultExt.substr(0, 3);
    }
    if (currentFirst && Look(working, result, opened)) return result;
    // With no active directory this is the same name again: not looked for twice.
    const std::string inActive = DirectoryPrefix(params.activeDirectory.view(), working, true);
    if (!(currentFirst && inActive == working) && Look(inActive, result, opened)) return result;
    // A name that starts at a drive or the root is looked for there only.
    if (name.find(':') != std::string_view::npos || IsNameSeparator(name[0])) return result;
    PathList list = ScannerPathList(params);
    while (!list.Empty()) {
        std::string dir = list.TakePathEntry();
        // An empty entry has no last character to test below.
        if (dir.empty()) continue;
        const char last = dir.back();
        // "D:\LIB" gets a separator; "D:" and "D:\" are used as they are.
        if (last != ':' && !IsNameSeparator(last)) dir += '\\';
        if (Look(dir + working, result, opened)) return result;
    }
    return result;
}

}  // namespace kaldo
