// Name rules of the run sequence: the active-directory prefix, splitting a name into
// directory, name and extension, and the listing file's name. Names are DOS names
// ("\" and "/" both separate, a leading one is the root, "X:" is a drive).
#pragma once

#include <string>
#include <string_view>

namespace kaldo {

constexpr bool IsNameSeparator(char c) {
    return c == '\\' || c == '/';
}

// The active directory D in front of the name N: D + N when D is a drive ("X:") or the
// root and N holds no ":" (for a file search also no ".."); D + "\" + N when D is not
// empty and N neither starts at the root nor holds ":"; otherwise N unchanged.
std::string DirectoryPrefix(std::string_view activeDirectory, std::string_view name, bool fileSearch = false);

// A name split into directory (with its trailing separator or drive colon), name, and
// extension (from the last "." of the last component, with the "."). Empty parts stay
// empty.
struct NameParts {
    std::string dir, name, ext;
};
NameParts SplitName(std::string_view path);

// The last component of a name (after its last separator or ":").
std::string_view LastComponent(std::string_view path);
bool HasExtension(std::string_view path);  // the last component holds a "."

// The listing name from outputFile before the directory prefix: with a "*", the text in
// front of the first "*", the input's name and outputFile's extension; otherwise
// outputFile unchanged.
std::string ListingBaseName(std::string_view outputFile, std::string_view inputName);

// Completes a listing name without an extension: outputFile's own extension when its
// last component has one, else "." and sourceOutputExt.
std::string WithListingExtension(std::string name, std::string_view outputFile, std::string_view sourceOutputExt);

}  // namespace kaldo
