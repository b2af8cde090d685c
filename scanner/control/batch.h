// kaldolist, the batch front end: the scanner's per-file run on one or more files with
// a ParamBlock from the parameter database or the built-in defaults, on a headless
// screen, prompts answered from a key script, status messages on standard error.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/core/scan.h"  // ListingEncoding

namespace kaldo {

class TagsFile;
class XrefFileCache;
struct FileIdentities;

struct BatchOptions {
    std::optional<std::string> db;      // -d, --db
    std::optional<std::string> key;     // -k, --key (default SYSTEM)
    std::vector<std::string> settings;  // -s, --set FIELD=VALUE, in order
    std::optional<std::string> output;  // -o, --output ("-" standard output, "" the printer)
    std::optional<std::string> html;    // --html DIR: a hypertext listing of each file and an index
    std::optional<std::string> tags;    // --tags PATH: an editor tags file of the files' identifiers
    std::string keys;                   // --keys
    int jobs = 1;                       // -j, --jobs
    bool quiet = false;                 // -q, --quiet
    ListingEncoding encoding = ListingEncoding::Locale;  // --encoding
    bool help = false, version = false;
    std::vector<std::string> files;
    std::function<std::tm()> clock;     // not an option: the runs' date and time (tests fix it)
    XrefFileCache* xrefFiles = nullptr; // not an option: set by RunBatch for its runs
    TagsFile* tagsFile = nullptr;       // not an option: set by RunBatch with --tags
    // Not an option: set by RunBatch when listings go to named files, the sources' files
    // as (device, inode) in order, so that no listing replaces one.
    const FileIdentities* inputFiles = nullptr;
    // Not an option: with -j, how many bytes of finished files' output may wait for the
    // files before them before no further file is started (tests make it small). A few
    // files a job keep the jobs busy while the output is written; more only costs memory.
    std::size_t heldOutputLimit = std::size_t{2} << 20;
    // Not an option: with -j, how many bytes of a file's listing are held, once its turn
    // has come while it is still being listed, before the rest passes straight on.
    std::size_t passRunningFrom = std::size_t{1} << 20;
    // Not an option: the progress line's width, to show it on any stream (tests); 0 never
    // shows it. Unset: it shows on a terminal, as wide as the terminal. Never with -q or
    // one FILE.
    std::optional<std::size_t> progressWidth;
};

// Exit statuses.
constexpr int BatchAllListed = 0, BatchFileFailed = 1, BatchUsageError = 2;

// Parses the words after the program name. False with a one-line message for an
// unknown option, a missing or bad option value, or no FILE (unless --help or --version).
bool ParseBatchArguments(const std::vector<std::string_view>& args, BatchOptions& options, std::string& error);

// The --help text.
std::string BatchUsage();

// Runs kaldolist: listings on `out` when they go to standard output, messages on `err`.
// Returns the exit status.
int RunBatch(const BatchOptions& options, std::FILE* out, std::FILE* err);

// The whole program: parse, then run; usage errors are reported on err.
int BatchMain(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err);

}  // namespace kaldo
