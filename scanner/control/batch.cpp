// kaldolist's runner: the record, one run per file, one after another or at once, and
// what the batch writes at its end.
#include "scanner/control/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/dos_path.h"
#include "console/dos_program.h"
#include "console/headless.h"
#include "console/param_db.h"
#include "params/defaults.h"
#include "params/field_table.h"
#include "scanner/control/batch_output.h"
#include "scanner/control/batch_parallel.h"
#include "scanner/control/batch_progress.h"
#include "scanner/core/file_names.h"
#include "scanner/core/find_file.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"
#include "scanner/control/tags_file.h"
#include "scanner/control/xref_cache.h"
#include "scanner/symbols/xref_file.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_site.h"

namespace kaldo {

namespace {

constexpr std::string_view Program = "kaldolist";

bool SameKey(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The record the runs use: from the database (given or found) or the built-in defaults,
// with the settings applied in order. False with a message when that fails.
bool LoadRecord(const BatchOptions& options, ParamBlock& record, std::string& error) {
    const std::string key = options.key.value_or("SYSTEM");
    std::string path = options.db ? *options.db : FindDataFile("KALDO.DB", OwnDirectory());
    if (path.empty()) {
        if (!SameKey(key, "SYSTEM")) {
            error = "no parameter database found, so there is no record \"" + key + "\"";
            return false;
        }
        record = DefaultParamBlock();
    } else {
        DbReadResult db = ReadDatabase(path);
        if (!db.ok) {
            error = "cannot read the parameter database " + path + ": " + db.message;
            return false;
        }
        const ParamBlock* found = FindRecord(db.records, key);
        if (!found) {
            error = "no record \"" + key + "\" in the parameter database " + path;
            return false;
        }
        record = *found;
    }
    for (const std::string& setting : options.settings) {
        std::string why;
        if (!ApplySetting(record, setting, why)) {
            error = "--set " + setting + ": " + why;
            return false;
        }
    }
    return true;
}

// One FILE: a fresh console without a display (nobody sees its screen, so the scan's
// polls never stop to present it) and a fresh scan. True when it listed without a set-up
// or source error. `to.out` takes the listing when it goes to standard output, `to.err`
// the status messages. With a site, the run is captured and its page (number `index`) is
// written; a page that cannot be written fails the file. `createdListing`, when given,
// receives the name of the listing file the run created (empty when it created none).
bool ListOneFile(const BatchOptions& options, const ParamBlock& record, const std::string& file,
                 const BatchStreams& to, HtmlSite* site, std::size_t index, std::string* createdListing = nullptr) {
    std::FILE* const out = to.out;
    ScriptedKeys keys(options.keys, 'Y', false);
    Console con;
    con.keys = &keys;
    DetectVideo(con);

    ScanSession scan(con);
    scan.Params = record;
    scan.run.launchedByDriver = false;
    scan.hooks.screenUnseen = true;
    scan.hooks.inputFile = file;
    if (options.clock) scan.hooks.clock = options.clock;
    scan.hooks.xrefFiles = options.xrefFiles;
    scan.hooks.batchInputs = options.inputFiles;
    scan.hooks.listingEncoding = options.encoding;
    if (options.output) {
        if (*options.output == "-")
            scan.hooks.listingStream = out;
        else
            scan.hooks.outputFile = *options.output;
    } else if (record.outputFile.empty()) {
        scan.hooks.listingStream = out;  // a batch run prints only when asked
    }
    scan.hooks.listingStreamFlushedLater = to.flushAtEnd;
    const bool quiet = options.quiet;
    scan.hooks.message = [&](StatusKind kind, std::string_view line) {
        if (kind == StatusKind::Progress) return;
        if (kind == StatusKind::Info && quiet) return;
        to.Say(file, line);
    };
    HtmlCapture capture;
    if (site) {
        scan.hooks.html = &capture;
        capture.searchThreads = site->RenderThreads();
    }
    if (options.tagsFile != nullptr)
        scan.hooks.tableFinished = [&](const Scan& done) { options.tagsFile->Collect(done, index); };
    RunBatchFile(scan);
    if (!to.flushAtEnd) std::fflush(out);
    const RunState& run = scan.run;
    if (createdListing) *createdListing = run.listingFile;
    bool ok = !(run.errorsSeen || run.stopRequested || run.fatalError);
    if (site) {
        HtmlRunEnded(scan);
        std::string error;
        if (!site->WritePage(index, capture, !ok, error)) {
            to.Say(file, "cannot write the hypertext listing: " + error);
            ok = false;
        }
    }
    return ok;
}

std::string Upper(std::string_view text) {
    std::string u(text);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Whether the files can be listed at once with the same results as one after another,
// and which runs must still follow which: none when no run writes a unit XREF file that
// another could read and none goes to the printer or to one listing file for all. Runs
// whose listings take one name (their inputs' names are alike, as in two folders) follow
// each other in input order. Listings on standard output are collected per file.
std::optional<std::vector<std::size_t>> RunOrder(const BatchOptions& options, const ParamBlock& record) {
    if (record.createXrefFile != YesNoOpt::No) return std::nullopt;
    std::vector<std::size_t> after(options.files.size(), ParallelRun::NotAfter);
    const std::string spec = options.output ? *options.output : std::string(record.outputFile.view());
    if (options.output ? spec == "-" : spec.empty()) return after;  // standard output
    if (spec.empty()) return std::nullopt;                           // the printer
    if (spec.find('*') == std::string::npos) return std::nullopt;    // one file for all
    // Listing names come from the input names, compared as DOS names are.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        auto [at, first] = last.try_emplace(Upper(SplitName(options.files[i]).name), i);
        if (!first) after[i] = std::exchange(at->second, i);
    }
    return after;
}

// A listing file that a later input's listing replaces is lost to the user: says so. The
// runs that write one listing file call this in input order.
class ReplacedListings {
public:
    void Created(const BatchOptions& options, std::size_t i, const std::string& created, const BatchStreams& to) {
        if (created.empty()) return;
        std::size_t before;
        {
            std::lock_guard<std::mutex> g(lock_);
            auto [at, first] = writers_.try_emplace(created, i);
            if (first) return;
            before = std::exchange(at->second, i);
        }
        to.Say(options.files[i], "its listing replaces that of " + options.files[before] + " in " + created);
    }

private:
    std::mutex lock_;
    std::map<std::string, std::size_t> writers_;
};

}  // namespace

int RunBatch(const BatchOptions& given, std::FILE* out, std::FILE* err) {
    const auto started = std::chrono::steady_clock::now();
    BatchStreams to = BatchStreams::For(out, err);
    // No run changes directory: the current one is asked for once, not for every name.
    const WorkingDirectoryKept workingDirectory;
    // The runs read the standard units' XREF files through one cache (read again by each
    // run, they make a run over many small files a third longer).
    XrefFileCache xrefFiles;
    BatchOptions options = given;
    if (options.xrefFiles == nullptr) options.xrefFiles = &xrefFiles;
    if (options.help) {
        std::fputs(BatchUsage().c_str(), out);
        return BatchAllListed;
    }
    if (options.version) {
        std::fputs("kaldolist 5.50S\n", out);
        return BatchAllListed;
    }
    ParamBlock record{};
    std::string error;
    if (!LoadRecord(options, record, error)) {
        BatchMessage(err, Program, error);
        return BatchUsageError;
    }
    std::unique_ptr<HtmlSite> site;
    if (options.html) {
        site = std::make_unique<HtmlSite>(*options.html, options.files);
        if (!site->Open(error)) {
            BatchMessage(err, Program, "cannot make the hypertext directory " + error);
            return BatchUsageError;
        }
    }
    std::unique_ptr<TagsFile> tags;
    if (options.tags) {
        tags = std::make_unique<TagsFile>(*options.tags, options.files.size());
        options.tagsFile = tags.get();
    }
    // Listings go to named files: none may replace a source of this run, found as the
    // runs find their inputs.
    FileIdentities inputFiles;
    const bool toFiles = options.output ? *options.output != "-" && !options.output->empty()
                                        : !record.outputFile.empty();
    if (toFiles && options.files.size() > 1) {
        inputFiles.ids.reserve(options.files.size());
        for (const std::string& file : options.files) {
            const FoundFile found = FindFile(record, file, record.sourceInputExt.view(), false);
            struct stat st;
            if (found.seen)
                st = *found.seen;
            else if (!found.found() || ::stat(found.fullName.c_str(), &st) != 0)
                continue;
            inputFiles.Add(st);
        }
        inputFiles.Sort();
        options.inputFiles = &inputFiles;
    }
    // Several files with messages on a terminal: a progress line, unless the listings go to
    // that terminal too.
    const std::size_t fileCount = options.files.size();
    const bool toStandardOutput = options.output ? *options.output == "-" : record.outputFile.empty();
    const int errFd = ::fileno(err), outFd = ::fileno(out);
    const bool progressShown =
        fileCount > 1 && !options.quiet &&
        (options.progressWidth ? *options.progressWidth > 0
                               : errFd >= 0 && ::isatty(errFd) && !(toStandardOutput && outFd >= 0 && ::isatty(outFd)));
    std::unique_ptr<ProgressLine> progress;
    if (progressShown) {
        progress = std::make_unique<ProgressLine>(
            err, fileCount, options.progressWidth ? *options.progressWidth : ProgressLine::TerminalWidth(err));
        to.progress = progress.get();
    }
    std::size_t failed = 0;
    const std::optional<std::vector<std::size_t>> order =
        options.jobs > 1 && options.files.size() > 1 ? RunOrder(options, record) : std::nullopt;
    const bool atOnce = order.has_value();
    // A long page is rendered by a few threads while the file's run waits for it; with
    // files listed at once, each page has one.
    if (site && !atOnce) site->SetRenderThreads(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    ReplacedListings replaced;
    if (atOnce) {
        ParallelRun parallel(options, to, *order, [&](std::size_t i, const BatchStreams& on) {
            std::string created;
            const bool ok = ListOneFile(options, record, options.files[i], on, site.get(), i, &created);
            replaced.Created(options, i, created, on);
            return ok;
        });
        failed = parallel.Run();
    } else {
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            std::string created;
            if (to.progress) to.progress->Listing(i, options.files[i]);
            if (!ListOneFile(options, record, options.files[i], to, site.get(), i, &created)) ++failed;
            replaced.Created(options, i, created, to);
        }
    }
    int status = failed > 0 ? BatchFileFailed : BatchAllListed;
    if (site && !site->WriteIndex(error)) {
        to.Say(Program, "cannot write the hypertext index: " + error);
        status = BatchFileFailed;
    }
    if (tags && !tags->Write(error)) {
        to.Say(Program, "cannot write the tags file " + error);
        status = BatchFileFailed;
    }
    if (progress) progress->Finish();
    to.progress = nullptr;
    // What is left in the listings' buffer goes out now. A write to standard output that
    // failed, here or earlier (the held output of files listed at once is written by the
    // batch, not by their runs), fails the batch.
    errno = 0;
    const bool unflushed = std::fflush(out) != 0;
    if (unflushed || std::ferror(out) != 0) {
        std::string why = "cannot write the listings to standard output";
        if (unflushed && errno != 0) why += std::string(": ") + std::strerror(errno);
        BatchMessage(err, Program, why);
        status = BatchFileFailed;
    }
    if (fileCount > 1 && !options.quiet)
        BatchMessage(err, Program, BatchSummary(fileCount, failed, std::chrono::steady_clock::now() - started));
    return status;
}

int BatchMain(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err) {
    BatchOptions options;
    std::string error;
    if (!ParseBatchArguments(args, options, error)) {
        BatchMessage(err, Program, error);
        std::fputs("Try 'kaldolist --help' for more information.\n", err);
        return BatchUsageError;
    }
    return RunBatch(options, out, err);
}

}  // namespace kaldo
