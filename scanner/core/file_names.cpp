/*
 * Takes DOS names apart and puts them together as plain text, without looking at the disk.
 * LastComponent is the base of the extension rules, so a dot in a directory name does not count as
 * an extension. A listing name goes through ListingBaseName first and WithListingExtension after
 * it.
 */
#include "scanner/core/file_names.h"

namespace kaldo {

namespace {

bool IsDriveOrRoot(std::string_view d) {
    return (d.size() == 2 && d[1] == ':') || (d.size() == 1 && IsNameSeparator(d[0]));
}

}  // namespace

std::string DirectoryPrefix(std::string_view activeDirectory, std::string_view name, bool fileSearch) {
    const std::string_view d = activeDirectory;
    const bool hasColon = name.find(':') != std::string_view::npos;
    // No separator is added here: "C:" and "A.PAS" give "C:A.PAS". A file search for "..\A.PAS"
    // goes on to the next test and gives "C:\..\A.PAS".
    if (IsDriveOrRoot(d) && !hasColon && !(fileSearch && name.find("..") != std::string_view::npos))
        return std::string(d) + std::string(name);
    if (!d.empty() && !(name.size() > 0 && IsNameSeparator(name[0])) && !hasColon)
        return std::string(d) + "\\" + std::string(name);
    return std::string(name);
}

std::string_view LastComponent(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    // The result is a view into `path`, and is empty when `path` ends in a separator.
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool HasExtension(std::string_view path) {
    return LastComponent(path).find('.') != std::string_view::npos;
}

NameParts SplitName(std::string_view path) {
    NameParts parts;
    std::string_view last = LastComponent(path);
    parts.dir = std::string(path.substr(0, path.size() - last.size()));
    // The last dot counts: "C:\SRC\A.B.PAS" splits into "C:\SRC\", "A.B" and ".PAS".
    std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = std::string(last);
    } else {
        parts.name = std::string(last.substr(0, dot));
        parts.ext = std::string(last.substr(dot));
    }
    return parts;
}

std::string ListingBaseName(std::string_view outputFile, std::string_view inputName) {
    std::size_t star = outputFile.find('*');
    if (star == std::string_view::npos) return std::string(outputFile);
    // "OUT\*.LST" with input DEMO gives "OUT\DEMO.LST"; text between the star and the extension is
    // dropped.
    return std::string(outputFile.substr(0, star)) + std::string(inputName) + SplitName(outputFile).ext;
}

std::string WithListingExtension(std::string name, std::string_view outputFile, std::string_view sourceOutputExt) {
    if (HasExtension(name)) return name;
    std::string_view spec = LastComponent(outputFile);
    // Takes everything from the first dot, unlike SplitName: "X.A.B" adds ".A.B".
    std::size_t dot = spec.find('.');
    if (dot != std::string_view::npos) {
        name += spec.substr(dot);
    } else {
        name += '.';
        name += sourceOutputExt;
    }
    return name;
}

}  // namespace kaldo
