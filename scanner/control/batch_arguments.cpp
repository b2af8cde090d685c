// kaldolist's command line: the options and the --help text.
#include <string>
#include <string_view>
#include <vector>

#include "scanner/control/batch.h"

namespace kaldo {

namespace {

// Takes an option's value: "--name=value", "-xvalue", or the next word.
bool TakeValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view inlineValue, bool hasInline,
               std::string_view option, std::string& value, std::string& error) {
    // An inline value counts even when empty, so "--output=" yields "" rather than taking the next
    // word. The index stays put, and the caller's loop goes on with the word after this one.
    if (hasInline) {
        value = std::string(inlineValue);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = "option '" + std::string(option) + "' needs a value";
        return false;
    }
    // The next word is taken whatever it looks like: "-o -" yields "-", and "-k -q" makes "-q" the
    // key. Advancing the caller's index here keeps its loop from reading the value again as an
    // option or a FILE.
    value = std::string(args[++i]);
    return true;
}

// Accepts decimal digits only, with no sign or blanks, for 1 to 9999. `jobs` is written only on
// success, so a refused text leaves the earlier count in place.
bool ParseJobs(std::string_view text, int& jobs) {
    // Four digits at most keep n within 9999, so the sum below cannot overflow. Leading zeros
    // count as digits: "0012" gives 12, "00012" is refused.
    if (text.empty() || text.size() > 4) return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // Reached by "0" to "0000", which pass the digit test.
    if (n < 1) return false;
    jobs = n;
    return true;
}

}  // namespace

// Goes through the words once, left to right, storing each option as it is met. Repeated options
// overwrite the earlier value, except that settings and files accumulate. The first bad word ends
// the parse, and `options` then keeps what the words before it set, so a caller should use it only
// after true. Values are copied into strings, so the views in `args` need to last only for the
// call.
bool ParseBatchArguments(const std::vector<std::string_view>& args, BatchOptions& options, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // A lone "-" and an empty word are shorter than two characters and count as files. Options
        // and files may be mixed until "--" appears.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            options.files.emplace_back(a);
            continue;
        }
        // Only the first "--" gets here; a second one is taken above as a file name.
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Split "--name=value" and "-xvalue".
        std::string_view name = a, inlineValue;
        bool hasInline = false;
        // Long options must be tested first: the short form's split would cut "--db" into "--" and
        // "db".
        if (a.starts_with("--")) {
            // Splits at the first "=" only, so "--set=detailLevel=2" gives the name "--set" and
            // the value "detailLevel=2".
            if (std::size_t eq = a.find('='); eq != std::string_view::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
                hasInline = true;
            }
        } else if (a.size() > 2) {
            // "-j4" splits into "-j" and "4". An "=" is not dropped here: "-j=4" passes on "=4",
            // which ParseJobs refuses.
            name = a.substr(0, 2);
            inlineValue = a.substr(2);
            hasInline = true;
        }
        std::string value;
        // May advance `i`, so each branch calls it once at most; a second call would swallow
        // another word.
        auto take = [&] { return TakeValue(args, i, inlineValue, hasInline, name, value, error); };
        // A value that must not be empty: `what` names it in the error.
        auto takeNonEmpty = [&](std::string_view what) {
            // TakeValue has already set the message for a missing value, so it is not overwritten
            // here.
            if (!take()) return false;
            if (!value.empty()) return true;
            error = "option '" + std::string(name) + "' needs " + std::string(what);
            return false;
        };
        // Refuses "--quiet=1", and also "-qj": short flags cannot be joined, as the letters after
        // the first are taken for a value.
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
            // Kept unchecked and in order; LoadRecord later passes each one to ApplySetting, which
            // reports a bad field or value.
            options.settings.push_back(value);
        } else if (name == "-o" || name == "--output") {
            if (!take()) return false;
            // An empty value still sets the optional: it stands for the printer, while an unset
            // one leaves the choice to the record's outputFile.
            options.output = value;
        } else if (name == "--html") {
            if (!takeNonEmpty("a directory")) return false;
            options.html = value;
        } else if (name == "--tags") {
            if (!takeNonEmpty("a file name")) return false;
            options.tags = value;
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
            // Only these exact spellings match; "Utf-8" is refused.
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
            // Quotes the whole word, with any inline value. Names are compared in full, so a
            // shortened "--out" ends here too.
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    // Tested after the loop, so --help and --version excuse a missing FILE wherever they stand.
    // They don't excuse a bad option: "--help --bogus" still fails above.
    if (options.files.empty() && !options.help && !options.version) {
        error = "no input FILE given";
        return false;
    }
    return true;
}

// The raw string is printed as it stands, line breaks and indentation included, and begins right
// after the parenthesis so that no blank line comes first. A closing parenthesis directly followed
// by a double quote would end it early. Nothing ties it to the parser: an option changed in
// ParseBatchArguments must be changed here by hand.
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
      --tags PATH        also write a tags file for vi, Emacs and other editors: each
                         identifier the FILEs and their include files declare, with its
                         file, line, kind and scope; a used unit's identifiers point to the
                         unit's source when it is found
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

}  // namespace kaldo
