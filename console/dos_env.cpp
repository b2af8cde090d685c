/*
 * Reads environment variables and hands out the directories of a search path one at a time. A
 * PathList is used up as it is read: FirstPathDir loads it and NextPathDir takes entries off the
 * front until the text is empty.
 */
#include "console/dos_env.h"

#include <cstdlib>

namespace kaldo {

std::string GetEnv(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::string(value) : std::string();
}

PathList::PathList(std::string_view list, char separator) : list_(list), separator_(separator) {}

std::string PathList::TakePathEntry() {
    std::string entry;
    auto at = list_.find(separator_);
    if (at == std::string::npos) {
        entry.swap(list_);
    } else {
        entry = list_.substr(0, at);
        // The separator goes too: "/bin::/usr" leaves ":/usr", whose next entry is empty.
        list_.erase(0, at + 1);
    }
    return entry;
}

PathList ScannerPathList(const ParamBlock& p) {
    if (!p.dosPath.empty()) return PathList(p.dosPath.view(), ';');
    return DriverPathList();
}

PathList DriverPathList() { return PathList(GetEnv("PATH"), ':'); }

std::string NextPathDir(PathList& pathList) {
    while (!pathList.Empty()) {
        std::string dir = pathList.TakePathEntry();
        if (!dir.empty()) return dir;
    }
    return {};
}

std::string FirstPathDir(PathList& pathList, PathList fresh) {
    pathList = std::move(fresh);
    return NextPathDir(pathList);
}

}  // namespace kaldo
