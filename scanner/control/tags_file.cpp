#include "scanner/control/tags_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "scanner/core/find_file.h"
#include "scanner/control/scan_session.h"

namespace kaldo {

namespace {

// Every entry of the table, in no particular order: the identifier table's chains.
template <class F>
void ForEachEntry(const Scan& scan, F&& f) {
    for (std::size_t b = 0; b < BucketCount; ++b) ForEachInChain(scan.ids, b, [&](const IdentEntry& e) { f(e); });
}

const char* KindName(IdentClass c) {
    switch (c) {
        case IdentClass::Label: return "label";
        case IdentClass::Constnt: return "constant";
        case IdentClass::TypedC: return "typedconst";
        case IdentClass::Type: return "type";
        case IdentClass::Var: return "variable";
        case IdentClass::Procedr: return "procedure";
        case IdentClass::Functn: return "function";
        case IdentClass::Cnstrct: return "constructor";
        case IdentClass::Destrct: return "destructor";
        case IdentClass::MthdPrc:
        case IdentClass::MthdFnc: return "method";
        case IdentClass::RecTag:
        case IdentClass::RecFld:
        case IdentClass::InstVar: return "field";
        case IdentClass::ScalVal: return "enumerator";
        case IdentClass::FrmParm:
        case IdentClass::VarParm: return "parameter";
        case IdentClass::Unit: return "unit";
        case IdentClass::Program: return "program";
        default: return nullptr;  // undeclared identifiers and conditional symbols
    }
}

// "routine:Name" for the routine, unit, program or type whose scope holds a declaration.
std::string ScopeField(const IdentEntry& scope) {
    std::string key;
    switch (scope.identClass) {
        case IdentClass::Unit: key = "unit:"; break;
        case IdentClass::Program: key = "program:"; break;
        case IdentClass::Type: key = "type:"; break;
        default: key = "routine:"; break;
    }
    return key + std::string(Spelling(scope).view());
}

bool Plain(std::string_view text) { return text.find_first_of("\t\n\r") == std::string_view::npos; }

std::string Upper(std::string_view text) {
    std::string u(text);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

TagsFile::TagsFile(std::string path, std::size_t runs) : path_(std::move(path)), runs_(runs) {}

void TagsFile::Collect(const Scan& scan, std::size_t index) {
    if (index >= runs_.size()) return;
    Run& run = runs_[index];
    run.tags.clear();
    const IdentEntry* self = scan.parse.CurrentUnit;
    if (self != nullptr && self->identClass == IdentClass::Unit) {
        run.unitName = Upper(self->name.view());
    }
    // The units whose XREF files brought entries in, with their sources where the search
    // for input files finds them.
    std::map<const IdentEntry*, std::string> remote;
    for (const UnitRecord* u = scan.run.UsedUnits; u != nullptr; u = u->next)
        if (u->loaded && u->unit != nullptr) remote.emplace(u->unit, std::string());
    for (auto& [unit, source] : remote)
        source = FindFile(scan.Params, unit->name.view(), scan.Params.sourceInputExt.view(), false).fullName;
    const bool includeLines = scan.Params.lineNumbers == LineNumberMode::Relative;
    const int files = std::min<int>(scan.incl.CurrentFileNumber, MaxFileTable);

    ForEachEntry(scan, [&](const IdentEntry& e) {
        if (e.declLine.line == 0) return;  // predefined: no declaration in a source
        const char* kind = KindName(e.identClass);
        const std::string_view key = e.name.view();
        if (kind == nullptr || key.empty() || !(std::isalpha(static_cast<unsigned char>(key[0])) || key[0] == '_'))
            return;
        Tag tag{std::string(Spelling(e).view()), {}, {}, {}, kind, {}};
        const IdentEntry* owner = e.ownerUnit;
        if (const auto used = owner != nullptr ? remote.find(owner) : remote.end(); used != remote.end()) {
            // A used unit's: its main file's line (its include files are not known here).
            if (e.fileNumber != 0) return;
            tag.unit = Upper(owner->name.view());
            tag.file = used->second;
            tag.address = std::to_string(e.declLine.line);
        } else if (e.fileNumber == 0) {
            tag.file = scan.run.inputPath;
            tag.address = std::to_string(e.declLine.line);
        } else if (e.fileNumber <= files) {
            tag.file = scan.incl.FileTable[e.fileNumber].name;
            // The include file's own line is known with relative line numbers; otherwise
            // the declaration is searched for by its name.
            if (includeLines && e.declLine.subLine != 0)
                tag.address = std::to_string(e.declLine.subLine);
            else
                tag.address = "/\\c\\<" + std::string(key) + "\\>/";
        } else {
            return;
        }
        if (const IdentEntry* scope = e.enclosingRoutine; scope != nullptr && scope != &e)
            tag.scope = ScopeField(*scope);
        else if (owner != nullptr && owner != &e)
            tag.scope = ScopeField(*owner);
        run.tags.push_back(std::move(tag));
    });
}

std::string TagsFile::Text() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::absolute(fs::path(path_), ec).parent_path().lexically_normal();
    // A source under the tags file's directory is named from there, as editors read it;
    // any other by its full name.
    auto relative = [&](const std::string& file) {
        const fs::path full = fs::absolute(fs::path(file), ec).lexically_normal();
        const fs::path rel = full.lexically_relative(base);
        return (rel.empty() || *rel.begin() == ".." ? full : rel).string();
    };
    std::set<std::string> listedUnits;
    for (const Run& run : runs_)
        if (!run.unitName.empty()) listedUnits.insert(run.unitName);

    std::map<std::string, std::string> shown;  // each source's name as written
    std::vector<std::string> lines;
    for (const Run& run : runs_) {
        for (const Tag& tag : run.tags) {
            // A used unit listed in this batch gives its identifiers itself, spelled as
            // declared (its XREF file keeps the keys only).
            if (!tag.unit.empty() && listedUnits.contains(tag.unit)) continue;
            const std::string& file = tag.file;
            if (file.empty() || !Plain(file) || !Plain(tag.name)) continue;
            auto [at, fresh] = shown.try_emplace(file);
            if (fresh) at->second = relative(file);
            std::string line = tag.name + '\t' + at->second + '\t' + tag.address + ";\"\tkind:" + tag.kind;
            if (!tag.scope.empty()) line += '\t' + tag.scope;
            lines.push_back(std::move(line));
        }
    }
    std::sort(lines.begin(), lines.end());
    // One line a name, file and address: an include file read by several files gives its
    // identifiers as often.
    auto place = [](const std::string& line) { return std::string_view(line).substr(0, line.find(";\"\t")); };
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [&](const std::string& a, const std::string& b) { return place(a) == place(b); }),
                lines.end());
    std::string text =
        "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
        "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
        "!_TAG_PROGRAM_NAME\tkaldolist\t//\n"
        "!_TAG_PROGRAM_VERSION\t5.50S\t//\n";
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

bool TagsFile::Write(std::string& error) const {
    const std::string text = Text();
    std::FILE* f = std::fopen(path_.c_str(), "w");
    if (f == nullptr) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int savedErrno = errno;
    if (std::fclose(f) != 0 || !written) {
        error = path_ + ": " + std::strerror(written ? errno : savedErrno);
        return false;
    }
    return true;
}

}  // namespace kaldo
