#include "scanner/control/batch.h"

#include <stdio.h>  // fopencookie
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "console/dos_program.h"
#include "console/headless.h"
#include "params/defaults.h"
#include "params/field_table.h"
#include "console/param_db.h"
#include "scanner/control/file_names.h"
#include "scanner/control/find_file.h"
#include "scanner/control/run.h"
#include "scanner/control/scan.h"
#include "scanner/control/xref_file.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_site.h"

namespace kaldo {

namespace {

constexpr std::string_view Program = "kaldolist";

// Takes an option's value: "--name=value", "-xvalue", or the next word.
bool TakeValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view inlineValue, bool hasInline,
               std::string_view option, std::string& value, std::string& error) {
    if (hasInline) {
        value = std::string(inlineValue);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = "option '" + std::string(option) + "' needs a value";
        return false;
    }
    value = std::string(args[++i]);
    return true;
}

bool ParseJobs(std::string_view text, int& jobs) {
    if (text.empty() || text.size() > 4) return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1) return false;
    jobs = n;
    return true;
}

bool SameKey(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void Say(std::FILE* err, std::string_view prefix, std::string_view text) {
    std::fprintf(err, "%.*s: %.*s\n", static_cast<int>(prefix.size()), prefix.data(), static_cast<int>(text.size()),
                 text.data());
}

// Where a run writes its listing (when it goes to standard output) and its messages.
// Listings on a file or a pipe are not flushed after each file but when the stream's
// buffer fills and at the batch's end, so that many small listings go out in a few
// large writes (the system takes a new file's bytes in 4 KiB writes in several times
// the time of 128 KiB writes). A message written to the same file as the listings
// first flushes them, so that both keep their order.
struct BatchStreams {
    std::FILE* out;
    std::FILE* err;
    bool flushAtEnd = false;  // the listings' stream is flushed by the batch, at its end
    bool oneFile = false;     // out and err write to the same file

    static BatchStreams For(std::FILE* out, std::FILE* err) {
        BatchStreams to{out, err};
        const int o = ::fileno(out), e = ::fileno(err);
        to.flushAtEnd = !(o >= 0 && ::isatty(o));
        struct stat so, se;
        to.oneFile = out != err && o >= 0 && e >= 0 && ::fstat(o, &so) == 0 && ::fstat(e, &se) == 0 &&
                     so.st_dev == se.st_dev && so.st_ino == se.st_ino;
        return to;
    }
    void Say(std::string_view prefix, std::string_view text) const {
        if (oneFile) std::fflush(out);
        kaldo::Say(err, prefix, text);
    }
};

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

    Scan scan(con);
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

// Whether the files can be listed at once with the same results as one after another:
// no run writes a unit XREF file that another could read, no two listings go to the same
// file, none goes to the printer. Listings on standard output are collected per file.
bool IndependentRuns(const BatchOptions& options, const ParamBlock& record) {
    if (record.createXrefFile != YesNoOpt::No) return false;
    const std::string spec = options.output ? *options.output : std::string(record.outputFile.view());
    if (options.output ? spec == "-" : spec.empty()) return true;  // standard output
    if (spec.empty()) return false;                                 // the printer
    if (spec.find('*') == std::string::npos) return false;         // one file for all
    // Listing names come from the input names: they must differ (as DOS names do).
    std::set<std::string> names;
    for (const std::string& file : options.files)
        if (!names.insert(Upper(SplitName(file).name)).second) return false;
    return true;
}

// The output of a file listed while earlier files are still being written: held until
// its turn comes, then written, and whatever the run writes after that passed straight on.
class HeldOutput {
public:
    // `passFrom`: at its turn, a file still running passes straight on once this much is
    // held (a short file is written whole when done, by the thread writing the output).
    // `flush`: `target` is flushed when what was held is passed on.
    HeldOutput(std::FILE* target, std::size_t passFrom, bool flush)
        : target_(target), passFrom_(passFrom), flush_(flush) {}
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // What the run writes (through a HeldStream): -1 when there is no room to hold it.
    ssize_t Take(const char* data, std::size_t size) {
        std::lock_guard<std::mutex> g(lock_);
        if (straight_) {
            std::fwrite(data, 1, size, target_);
        } else {
            const bool below = held_.size() < passFrom_;
            try {
                held_.append(data, size);
            } catch (const std::bad_alloc&) {
                return -1;  // the run sees a failed write, as on a full disk
            }
            if (below && held_.size() >= passFrom_) turn_.notify_all();
        }
        return static_cast<ssize_t>(size);
    }
    // The run is done (or never started): what is held keeps no room to grow. Returns the
    // bytes held.
    std::size_t Finish() {
        std::lock_guard<std::mutex> g(lock_);
        if (held_.capacity() - held_.size() > held_.size() / 8) held_.shrink_to_fit();
        finished_ = true;
        turn_.notify_all();
        return held_.size();
    }
    // The file's turn: once the run is done or `passFrom` bytes are held, what is held goes
    // out and later writes go straight through.
    void AwaitTurn() {
        std::unique_lock<std::mutex> g(lock_);
        turn_.wait(g, [&] { return finished_ || held_.size() >= passFrom_; });
        PassOn();
    }
    // The same at once.
    void Release() {
        std::lock_guard<std::mutex> g(lock_);
        PassOn();
    }

private:
    void PassOn() {
        if (!held_.empty()) std::fwrite(held_.data(), 1, held_.size(), target_);
        if (flush_) std::fflush(target_);
        std::string().swap(held_);
        straight_ = true;
    }
    std::mutex lock_;
    std::condition_variable turn_;
    std::string held_;
    std::FILE* target_;
    std::size_t passFrom_;
    bool flush_;
    bool finished_ = false;
    bool straight_ = false;
};

// A stream for a worker's runs to write on, made once and pointed at each file's held
// output in turn: a stream made and closed for every file goes into and out of the
// library's list of open streams, under one lock for all the jobs. Unbuffered: the listing
// comes in large pieces from the run's own buffer.
class HeldStream {
public:
    HeldStream() = default;
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;
    ~HeldStream() {
        if (file_ != nullptr) std::fclose(file_);
    }

    // The stream, writing to `to` until Done; nil when none can be made.
    std::FILE* For(HeldOutput* to) {
        if (file_ == nullptr) {
            const cookie_io_functions_t io = {nullptr, &HeldStream::Write, nullptr, nullptr};
            file_ = fopencookie(this, "w", io);
            if (file_ == nullptr) return nullptr;
            std::setvbuf(file_, nullptr, _IONBF, 0);
        }
        std::clearerr(file_);  // a failed write of an earlier file's run
        to_ = to;
        return file_;
    }
    void Done() { to_ = nullptr; }

private:
    static ssize_t Write(void* cookie, const char* data, std::size_t size) {
        HeldOutput* to = static_cast<HeldStream*>(cookie)->to_;
        return to != nullptr ? to->Take(data, size) : -1;
    }

    std::FILE* file_ = nullptr;
    HeldOutput* to_ = nullptr;
};

// One file's run as the jobs see it, under the batch's lock.
struct Job {
    // Set when the file is taken: nil when it is listed straight to the output. Messages
    // to the listings' file are held with the listing, in the order the run wrote both,
    // and have no stream of their own.
    std::unique_ptr<HeldOutput> listing, messages;
    bool unlisted = false;  // no streams for its output: listed when its turn comes
    bool ok = false;
    bool done = false;
    std::size_t heldBytes = 0;  // held when it was done, counted in the batch's held output
};

// Lists the files on up to `jobs` threads, each file in its own scan with its own console,
// and writes each file's listing (when it goes to standard output) and messages in input
// order. A file taken when every file before it is written is listed straight to the
// output, as one after another. The others are held until their turn; one still running
// then passes straight on once `passRunningFrom` bytes of its listing are held, so a long
// file is not held whole. No file is taken while the output of finished files that waits
// for earlier ones reaches `heldOutputLimit` bytes, so a slow file does not make the rest
// pile up in memory.
int RunParallel(const BatchOptions& options, const ParamBlock& record, HtmlSite* site, const BatchStreams& to) {
    std::FILE* const out = to.out;
    std::FILE* const err = to.err;
    const std::size_t count = options.files.size();
    std::vector<Job> jobs(count);
    std::mutex lock;
    std::condition_variable finished, room;
    std::size_t nextFile = 0, writtenFiles = 0, heldBytes = 0;  // under `lock`
    auto worker = [&] {
        HeldStream listingOut, messageOut;
        for (;;) {
            std::size_t i;
            HeldOutput *listing = nullptr, *messages = nullptr;
            bool unlisted = false;
            {
                std::unique_lock<std::mutex> g(lock);
                room.wait(g, [&] {
                    return nextFile >= count || heldBytes < options.heldOutputLimit || nextFile == writtenFiles;
                });
                if (nextFile >= count) return;
                i = nextFile++;
                if (i != writtenFiles) {
                    try {
                        jobs[i].listing = std::make_unique<HeldOutput>(out, options.passRunningFrom, !to.flushAtEnd);
                        if (!to.oneFile)
                            jobs[i].messages = std::make_unique<HeldOutput>(err, options.passRunningFrom, true);
                        listing = jobs[i].listing.get();
                        messages = jobs[i].messages.get();
                    } catch (const std::bad_alloc&) {
                        jobs[i].listing.reset();
                        jobs[i].messages.reset();
                        unlisted = true;  // no room to hold its output
                    }
                }
            }
            bool ok = false;
            std::size_t held = 0;
            if (listing == nullptr) {
                if (!unlisted) ok = ListOneFile(options, record, options.files[i], to, site, i);
            } else {
                std::FILE* listingStream = listingOut.For(listing);
                std::FILE* messageStream = messages ? messageOut.For(messages) : listingStream;
                if (listingStream == nullptr || messageStream == nullptr) {
                    unlisted = true;
                } else {
                    ok = ListOneFile(options, record, options.files[i], BatchStreams{listingStream, messageStream},
                                     site, i);
                }
                listingOut.Done();
                messageOut.Done();
                held = listing->Finish() + (messages ? messages->Finish() : 0);
            }
            std::lock_guard<std::mutex> g(lock);
            Job& job = jobs[i];
            job.ok = ok;
            job.unlisted = unlisted;
            job.heldBytes = held;
            job.done = true;
            heldBytes += held;
            finished.notify_all();
        }
    };
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(options.jobs), count);
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // no more threads: the ones running take every file
        }
    }
    if (pool.empty()) {
        int status = BatchAllListed;
        for (std::size_t i = 0; i < count; ++i)
            if (!ListOneFile(options, record, options.files[i], to, site, i)) status = BatchFileFailed;
        return status;
    }

    int status = BatchAllListed;
    for (std::size_t i = 0; i < count; ++i) {
        HeldOutput *listing = nullptr, *messages = nullptr;
        bool done, ok = false, unlisted = false;
        std::size_t held = 0;
        auto result = [&] {
            ok = jobs[i].ok;
            unlisted = jobs[i].unlisted;
            held = jobs[i].heldBytes;
        };
        {
            // Taken, so that its output is known; a held file's turn has come.
            std::unique_lock<std::mutex> g(lock);
            finished.wait(g, [&] { return i < nextFile; });
            listing = jobs[i].listing.get();
            messages = jobs[i].messages.get();
            done = jobs[i].done;
            if (done) result();
        }
        if (listing != nullptr) {
            listing->AwaitTurn();
            if (messages) messages->Release();
        }
        if (!done) {
            std::unique_lock<std::mutex> g(lock);
            finished.wait(g, [&] { return jobs[i].done; });
            result();
        }
        if (unlisted) {
            ok = ListOneFile(options, record, options.files[i], to, site, i);
        } else if (listing != nullptr) {
            if (!to.flushAtEnd) std::fflush(out);
            std::fflush(err);
        }
        if (!ok) status = BatchFileFailed;
        bool wake;
        {
            std::lock_guard<std::mutex> g(lock);
            jobs[i].listing.reset();
            jobs[i].messages.reset();
            writtenFiles = i + 1;
            // Workers wait only while the held output is at its limit, or for the head. They
            // are woken when half of it is written, not for every file (each waking is a
            // system call on the thread that writes the output).
            const std::size_t resume = options.heldOutputLimit - options.heldOutputLimit / 2;
            wake = (heldBytes >= resume && heldBytes - held < resume) || nextFile == writtenFiles;
            heldBytes -= held;
        }
        if (wake) room.notify_all();
    }
    for (std::thread& t : pool) t.join();
    return status;
}

}  // namespace

bool ParseBatchArguments(const std::vector<std::string_view>& args, BatchOptions& options, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            options.files.emplace_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Split "--name=value" and "-xvalue".
        std::string_view name = a, inlineValue;
        bool hasInline = false;
        if (a.starts_with("--")) {
            if (std::size_t eq = a.find('='); eq != std::string_view::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
                hasInline = true;
            }
        } else if (a.size() > 2) {
            name = a.substr(0, 2);
            inlineValue = a.substr(2);
            hasInline = true;
        }
        std::string value;
        auto take = [&] { return TakeValue(args, i, inlineValue, hasInline, name, value, error); };
        auto noValue = [&] {
            if (!hasInline) return true;
            error = "option '" + std::string(name) + "' takes no value";
            return false;
        };
        if (name == "-d" || name == "--db") {
            if (!take()) return false;
            options.db = value;
        } else if (name == "-k" || name == "--key") {
            if (!take()) return false;
            options.key = value;
        } else if (name == "-s" || name == "--set") {
            if (!take()) return false;
            options.settings.push_back(value);
        } else if (name == "-o" || name == "--output") {
            if (!take()) return false;
            options.output = value;
        } else if (name == "--html") {
            if (!take()) return false;
            if (value.empty()) {
                error = "option '--html' needs a directory";
                return false;
            }
            options.html = value;
        } else if (name == "--keys") {
            if (!take()) return false;
            options.keys = value;
        } else if (name == "-j" || name == "--jobs") {
            if (!take()) return false;
            if (!ParseJobs(value, options.jobs)) {
                error = "option '" + std::string(name) + "' needs a number of at least 1, not '" + value + "'";
                return false;
            }
        } else if (name == "--encoding") {
            if (!take()) return false;
            if (value == "utf-8" || value == "UTF-8" || value == "utf8") {
                options.encoding = ListingEncoding::Utf8;
            } else if (value == "cp437" || value == "CP437") {
                options.encoding = ListingEncoding::Cp437;
            } else {
                error = "option '--encoding' needs utf-8 or cp437, not '" + value + "'";
                return false;
            }
        } else if (name == "-q" || name == "--quiet") {
            if (!noValue()) return false;
            options.quiet = true;
        } else if (name == "--help") {
            if (!noValue()) return false;
            options.help = true;
        } else if (name == "--version") {
            if (!noValue()) return false;
            options.version = true;
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    if (options.files.empty() && !options.help && !options.version) {
        error = "no input FILE given";
        return false;
    }
    return true;
}

std::string BatchUsage() {
    return R"(Usage: kaldolist [OPTION]... FILE...
Lists and cross-references Pascal source files without a screen, one run per FILE.

  -d, --db PATH          parameter database (default: "KALDO.DB" in the current directory,
                         along PATH, in the data directory or beside the program; none found:
                         the built-in defaults)
  -k, --key KEY          record to use (default SYSTEM)
  -s, --set FIELD=VALUE  set one ParamBlock field (sourceListing, detailLevel, activeColumn,
                         printerColumnWidth, dosPath, unitXrefExt, ...). VALUE is the stored
                         number or a value label, case-insensitive ("Procedural", "On", "Off",
                         "Yes", "Opt", "Dbl&ULn", "As Is", "LclPvt", "Unused", "Comprehensive",
                         "Graphic", "LPT2"); text fields take the text. Header lines:
                         sourceHeaderLines.1 .. .5, marks as sourceHeaderPageMark=COL,LINE.
                         May repeat; a later setting of the same field wins.
  -o, --output PATH      listing destination; overrides outputFile ("-" writes the listing to
                         standard output; an empty PATH means the printer). Without -o: the
                         record's outputFile when it is not empty, otherwise standard output.
                         A "*" takes the input's name, so -o '*.LST' lists many files at once.
                         When inputs give one listing name, each listing replaces the one
                         before, and a warning says so. No listing is written over a FILE.
      --html DIR         also write each FILE's listing as a linked HTML page in DIR (made
                         when missing), with DIR/index.html listing the files; the text
                         listing is unchanged
      --keys TEXT        keys that answer the prompts and key waits of each FILE's run, in
                         order; when used up, questions are answered Y and key waits pass.
                         The stop prompt never sees these keys.
  -j, --jobs N           list up to N files at once, each in its own scan (default 1); the
                         outputs and messages are those of -j 1, messages grouped per file in
                         input order. Files are listed one after another when runs could
                         meet (XREF files written, one listing file or the printer for all)
      --encoding ENC     the listing's characters: utf-8 or cp437 (default: UTF-8 when the
                         locale's character set is UTF-8, code page 437 otherwise; a printer
                         always gets code page 437). Sources are read as UTF-8 when they are
                         valid UTF-8 with non-ASCII characters, as code page 437 otherwise
  -q, --quiet            no informational messages on standard error (errors still appear)
      --help             show this text
      --version          show the version

Messages of the scanner's status window go to standard error as "FILE: text" lines.
Exit status: 0 every file listed without a source or set-up error; 1 some file had one,
or standard output could not be written; 2 a usage error or an unreadable parameter
database.
)";
}

int RunBatch(const BatchOptions& given, std::FILE* out, std::FILE* err) {
    const BatchStreams to = BatchStreams::For(out, err);
    // The runs read the standard units' XREF files through one cache.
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
        Say(err, Program, error);
        return BatchUsageError;
    }
    std::unique_ptr<HtmlSite> site;
    if (options.html) {
        site = std::make_unique<HtmlSite>(*options.html, options.files);
        if (!site->Open(error)) {
            Say(err, Program, "cannot make the hypertext directory " + error);
            return BatchUsageError;
        }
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
    int status = BatchAllListed;
    const bool atOnce = options.jobs > 1 && options.files.size() > 1 && IndependentRuns(options, record);
    // A long page is rendered by a few threads while the file's run waits for it; with
    // files listed at once, each page has one.
    if (site && !atOnce) site->SetRenderThreads(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (atOnce) {
        status = RunParallel(options, record, site.get(), to);
    } else {
        // A listing file that a later input's listing replaces is lost to the user: say so.
        std::map<std::string, std::size_t> writers;
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            std::string created;
            if (!ListOneFile(options, record, options.files[i], to, site.get(), i, &created))
                status = BatchFileFailed;
            if (created.empty()) continue;
            auto [at, first] = writers.try_emplace(created, i);
            if (first) continue;
            to.Say(options.files[i], "its listing replaces that of " + options.files[at->second] + " in " + created);
            at->second = i;
        }
    }
    if (site && !site->WriteIndex(error)) {
        to.Say(Program, "cannot write the hypertext index: " + error);
        status = BatchFileFailed;
    }
    // What is left in the listings' buffer goes out now. A write to standard output that
    // failed, here or earlier (the held output of files listed at once is written by the
    // batch, not by their runs), fails the batch.
    errno = 0;
    const bool unflushed = std::fflush(out) != 0;
    if (unflushed || std::ferror(out) != 0) {
        std::string why = "cannot write the listings to standard output";
        if (unflushed && errno != 0) why += std::string(": ") + std::strerror(errno);
        Say(err, Program, why);
        status = BatchFileFailed;
    }
    return status;
}

int BatchMain(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err) {
    BatchOptions options;
    std::string error;
    if (!ParseBatchArguments(args, options, error)) {
        Say(err, Program, error);
        std::fputs("Try 'kaldolist --help' for more information.\n", err);
        return BatchUsageError;
    }
    return RunBatch(options, out, err);
}

}  // namespace kaldo
