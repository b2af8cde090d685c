// helpgen: builds the help file KALDO.HLP from its text source.
//
// The source holds one section per field number 0..59, in any order:
//
//   == 12 Auto Commenting
//    first line of help
//    second line of help
//
// A section runs from its "== N" line (a name after the number is for the reader) to
// the next one; every line in it is one help line, trailing empty lines dropped. Lines
// that start with "#" are comments. Every field must have exactly one section, every
// line must be printable ASCII, and the text must fit the field's help window: at most
// as many lines as the window holds above its prompt, each at most as wide as the
// inside of the frame allows. Anything else fails with a message naming the line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_io.h"
#include "driver/help.h"

namespace {

using kaldo::FieldCount;
using kaldo::FieldHelpWindows;
using kaldo::HelpRecord;

struct Section {
    bool seen = false;
    int headerLine = 0;
    std::vector<std::string> lines;
    std::vector<int> lineNumbers;
};

struct Source {
    std::string path;
    std::vector<Section> sections = std::vector<Section>(FieldCount);
    std::vector<std::string> errors;

    void Error(int line, const std::string& what) {
        errors.push_back(path + ":" + std::to_string(line) + ": " + what);
    }
};

std::string_view TrimRight(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.remove_suffix(1);
    return v;
}

void Parse(Source& src, std::istream& in) {
    std::string raw;
    int lineNo = 0;
    Section* current = nullptr;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string_view line = TrimRight(raw);
        if (line.starts_with("#")) continue;
        if (line.starts_with("==")) {
            std::string_view rest = line.substr(2);
            while (rest.starts_with(" ")) rest.remove_prefix(1);
            int n = -1;
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
            if (ec != std::errc{} || (end != rest.data() + rest.size() && *end != ' ')) {
                src.Error(lineNo, "a section line needs a field number: \"== N name\"");
                current = nullptr;
                continue;
            }
            if (n < 0 || n >= static_cast<int>(FieldCount)) {
                src.Error(lineNo, "field " + std::to_string(n) + " is outside 0.." + std::to_string(FieldCount - 1));
                current = nullptr;
                continue;
            }
            Section& s = src.sections[static_cast<std::size_t>(n)];
            if (s.seen) {
                src.Error(lineNo, "field " + std::to_string(n) + " already has help text from line " +
                                      std::to_string(s.headerLine));
                current = nullptr;
                continue;
            }
            s.seen = true;
            s.headerLine = lineNo;
            current = &s;
            continue;
        }
        if (!current) {
            if (!line.empty()) src.Error(lineNo, "text outside a section (start one with \"== N name\")");
            continue;
        }
        for (char c : line) {
            auto u = static_cast<unsigned char>(c);
            if (u < 32 || u > 126) {
                src.Error(lineNo, "only printable ASCII characters may be used (no tabs)");
                break;
            }
        }
        current->lines.emplace_back(line);
        current->lineNumbers.push_back(lineNo);
    }
    for (Section& s : src.sections)
        while (!s.lines.empty() && s.lines.back().empty()) {
            s.lines.pop_back();
            s.lineNumbers.pop_back();
        }
}

void CheckFit(Source& src) {
    for (std::size_t n = 0; n < FieldCount; ++n) {
        const Section& s = src.sections[n];
        const auto& w = FieldHelpWindows[n];
        const std::string field = "field " + std::to_string(n) + " (\"" + std::string(w.title) + "\")";
        if (!s.seen) {
            src.errors.push_back(src.path + ": " + field + " has no help text");
            continue;
        }
        const std::size_t room = kaldo::HelpLinesFitting(w);
        if (s.lines.size() > room)
            src.Error(s.headerLine, field + " has " + std::to_string(s.lines.size()) + " lines; its window (rows " +
                                        std::to_string(w.top) + ".." + std::to_string(w.bottom) + ") holds " +
                                        std::to_string(room));
        for (std::size_t k = 0; k < s.lines.size(); ++k)
            if (s.lines[k].size() > kaldo::HelpTextWidth)
                src.Error(s.lineNumbers[k], field + ": the line has " + std::to_string(s.lines[k].size()) +
                                                " characters; its window holds " +
                                                std::to_string(kaldo::HelpTextWidth));
    }
}

// Writes the records through a temporary file beside out, so a failed build never
// leaves a half-written help file behind.
bool WriteHelpFile(const Source& src, const std::string& out, std::string& error) {
    std::vector<HelpRecord> records(FieldCount);
    for (std::size_t n = 0; n < FieldCount; ++n) {
        HelpRecord& r = records[n];
        r = HelpRecord{};
        const Section& s = src.sections[n];
        r.linesInUse = static_cast<std::uint8_t>(s.lines.size());
        for (std::size_t k = 0; k < s.lines.size(); ++k) r.lines[k].assign(s.lines[k]);
    }
    kaldo::ReplacementFile file;
    kaldo::ReplacementFile::Finish finish;
    finish.mode = 0644;
    if (file.Create(out) && file.Write(kaldo::RecordBytes(records[0]), records.size() * kaldo::HelpRecordSize) &&
        file.Commit(finish))
        return true;
    error = file.failedStep() == kaldo::ReplacementFile::Step::Create
                ? "cannot create a file beside " + out + ": " + std::strerror(file.error())
                : "cannot write " + out + ": " + std::strerror(file.error());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: helpgen SOURCE OUTPUT\nBuilds the help file (60 records of 973 bytes) from its text source.\n",
                   stderr);
        return 2;
    }
    Source src;
    src.path = argv[1];
    std::ifstream in(src.path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "helpgen: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    Parse(src, in);
    CheckFit(src);
    if (!src.errors.empty()) {
        for (const std::string& e : src.errors) std::fprintf(stderr, "helpgen: %s\n", e.c_str());
        std::fprintf(stderr, "helpgen: %zu error(s); %s not written\n", src.errors.size(), argv[2]);
        ::unlink(argv[2]);  // no stale help file may stand in for the one that failed
        return 1;
    }
    std::string error;
    if (!WriteHelpFile(src, argv[2], error)) {
        std::fprintf(stderr, "helpgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
