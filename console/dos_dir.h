// Sorted directory listings for a DOS wildcard mask, and the search along PATH.
//
// A mask is [drive:][dir]pattern; the directory part runs to the last "\" or "/" and is
// found as dos_path.h describes. The pattern and each file name are split at their last
// "." into name and extension (a name starting with "." has no extension), and both
// parts are matched case-insensitively: "*" any run of characters, "?" any one
// character. A pattern without "." matches only names without an extension.
//
// Attributes come from the file's type and mode: Directory for directories, ReadOnly
// when the owner may not write, Hidden for names starting with "." (not ".."), Archive
// for regular files. Other kinds of files (devices, pipes, sockets, broken links) are
// not listed. As a DOS search does, hidden entries and directories are found only when
// the selection names them; the root has no ".." entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "params/pstr.h"

namespace kaldo {

namespace Attr {
constexpr std::uint16_t ReadOnly = 1, Hidden = 2, System = 4, VolumeLabel = 8, Directory = 16,
                        Archive = 32;
constexpr std::uint16_t AnyEntry = 0x100;  // selection only: accept every entry found
}  // namespace Attr

struct DirEntry {
    PStr<1> drive;     // drive letter of the mask, empty when it had none
    std::string dir;   // directory part of the mask with its trailing separator, as written
    std::string name;  // name without extension, as stored on disk; ".." for the parent
    std::string ext;   // extension without the dot; empty for directories
    std::uint32_t size;
    std::uint16_t date;
    std::uint16_t time;
    std::uint8_t attr;
    std::string hostPath;  // where the entry is on this platform (open it with this)
};

// The entries that match mask and pass the selection, sorted by name, then extension,
// both compared in upper case (as DOS shows names) by character codes. Names are kept
// whole: host names are longer than 8 + 3 characters. An unreadable directory gives
// what was read (possibly nothing).
std::vector<DirEntry> ReadDirectory(std::string_view mask, std::uint16_t selection);

// Drive (with ":"), directory, name and "." extension of an entry joined.
std::string BuildPath(const DirEntry& entry);

// The absolute host path of the first file (by the listing's order) matching name in the
// current directory, or else in the first PATH directory that holds one; empty when none.
std::string FindOnPath(std::string_view name);

}  // namespace kaldo
