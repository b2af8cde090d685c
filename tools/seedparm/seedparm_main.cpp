// seedparm: builds a fresh parameter database holding one "SYSTEM" record with the
// default settings and the main form's tables.
#include <cstdio>
#include <string>
#include <string_view>

#include "params/defaults.h"
#include "console/param_db.h"

namespace {

// Reads the command line in one left-to-right pass and writes the database only after the whole
// line has been accepted, so a bad option leaves the disk untouched. Errors found here end in
// Fail, with one line on stderr and exit status 1.
constexpr std::string_view Usage =
    "Usage: seedparm [--force] [--quiet] [PATH]\n"
    "Builds a parameter database at PATH (default KALDO.DB in the current directory)\n"
    "holding one SYSTEM record with the default settings.\n"
    "\n"
    "  -f, --force   replace an existing file\n"
    "  -q, --quiet   print nothing on success\n"
    "      --help    show this help and exit\n"
    "      --version show the version and exit\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "seedparm: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool force = false;
    bool quiet = false;
    bool optionsDone = false;
    std::string path;
    bool havePath = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // A lone "-" is too short to be an option and counts as the path, as does anything after
        // "--": "-- -f" names a file called -f.
        if (!optionsDone && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsDone = true;
            } else if (a == "-f" || a == "--force") {
                force = true;
            } else if (a == "-q" || a == "--quiet") {
                quiet = true;
            } else if (a == "--help" || a == "-h") {
                // Passing data() to fputs works because the view spans a whole literal, which ends
                // in a null.
                std::fputs(Usage.data(), stdout);
                return 0;
            } else if (a == "--version") {
                std::puts("seedparm 5.50S");
                return 0;
            } else {
                return Fail("unknown option " + std::string(a) + " (try --help)");
            }
            continue;
        }
        if (havePath) return Fail("more than one PATH given (try --help)");
        path = a;
        havePath = true;
    }
    // Tests the flag, not path.empty(), so an explicit "" argument does not select the default.
    if (!havePath) path = "KALDO.DB";

    std::string error;
    if (!kaldo::WriteNewDatabase(path, kaldo::DefaultParamBlock(), force, error)) {
        // The hint depends on this exact error text; rewording it in WriteNewDatabase would
        // silently drop the hint.
        if (!force && error == path + " already exists") error += "; use --force to replace it";
        return Fail(error);
    }
    if (!quiet) std::printf("seedparm: wrote %s with the SYSTEM record\n", path.c_str());
    return 0;
}
