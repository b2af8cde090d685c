// Shared pieces of the unit XREF tests: a scan of a file in the scratch directory through
// the run sequence's scan step, which keeps the identifier table for inspection (the end
// of the run would give it back), and readers for the entries and messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/control/run.h"
#include "scanner/control/xref_cache.h"
#include "scanner/control/xref_writer.h"
#include "scanner/core/file_names.h"
#include "scanner/parser/parser_state.h"
#include "scanner/parser/uses_clause.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "scanner/symbols/xref_file.h"
#include "tests/scanner/control/control_fixture.h"

namespace kaldo::test {

class XrefScan {
public:
    explicit XrefScan(std::string keys = {}) : f(std::move(keys)) {
        ParamBlock& p = f.scan.Params;
        p.procScope = p.variableScope = p.constantScope = p.typeScope = ScopeMode::All;
        p.sourceListing = SourceListingMode::Off;
        p.crossReference = CrossRefMode::Comprehensive;
    }
    ~XrefScan() {
        if (listing_ != nullptr) std::fclose(listing_);
    }
    XrefScan(const XrefScan&) = delete;
    XrefScan& operator=(const XrefScan&) = delete;

    ParamBlock& params() { return f.scan.Params; }

    // Scans `file` of the current directory; true when the scan reached its end without
    // a fatal error.
    bool Run(const std::string& file) {
        Scan& s = f.scan;
        RunState& run = s.run;
        PrepareRun(s);  // the status window, where the prompts appear
        run.unitState = UnitState::NoHeading;
        s.parse.Reset();
        EnterPredefined(s);
        run.inputPath = std::filesystem::absolute(file).string();
        NameParts parts = SplitName(run.inputPath);
        run.inputDir = parts.dir;
        run.inputName = parts.name;
        run.inputExt = parts.ext;
        if (!run.input.Open(run.inputPath)) return false;
        run.outputPath = (std::filesystem::current_path() / (parts.name + ".LST")).string();
        listing_ = std::tmpfile();
        run.output = listing_;
        run.outputBorrowed = true;
        run.outputOpen = true;
        try {
            ScanFile(s);
            return true;
        } catch (const ScanAbort&) {
            return false;
        }
    }

    // The entry a lookup of `name` finds (active, not a field or method), or nil.
    const IdentEntry* Find(std::string_view name) const {
        const IdentEntry* found = nullptr;
        ForEachInChain(f.scan.ids, BucketOf(name[0]), [&](const IdentEntry& e) {
            if (found == nullptr && e.name.view() == name && IsActive(f.scan.ids, e) && !IsMemberClass(e.identClass))
                found = &e;
        });
        return found;
    }
    std::string OwnerName(const IdentEntry* e) const {
        const IdentEntry* owner = e != nullptr ? e->ownerUnit : nullptr;
        return owner != nullptr ? owner->name.str() : std::string();
    }
    static std::vector<std::pair<int, RefMode>> Refs(const IdentEntry* e) {
        std::vector<std::pair<int, RefMode>> out;
        if (e != nullptr)
            ForEachReference(*e, [&](const RefBlock& b, int k) { out.emplace_back(b.position[k].line, b.mode[k]); });
        return out;
    }
    // The same for an entry that may be shared.
    std::vector<std::pair<int, RefMode>> TableRefs(const IdentEntry* e) const {
        std::vector<std::pair<int, RefMode>> out;
        if (e != nullptr)
            ForEachReference(f.scan.ids, *e,
                             [&](const RefBlock& b, int k) { out.emplace_back(b.position[k].line, b.mode[k]); });
        return out;
    }
    // Names along a field list.
    static std::string Fields(const IdentEntry* e) {
        std::string out;
        for (const IdentEntry* x = e != nullptr ? e->fields : nullptr; x != nullptr; x = x->nextField) {
            if (!out.empty()) out += ",";
            out += x->name.str();
        }
        return out;
    }

    // How many times source error `number` was reported.
    int Errors(int number) const {
        const std::string tag = "Error " + std::to_string(number) + ":";
        int n = 0;
        for (const auto& m : f.messages)
            if (m.first == StatusKind::Error && m.second.find(tag) != std::string::npos) ++n;
        return n;
    }
    int AllErrors() const {
        int n = 0;
        for (const auto& m : f.messages)
            if (m.first == StatusKind::Error) ++n;
        return n;
    }

    ScanFixture f;

private:
    std::FILE* listing_ = nullptr;
};

// Writes a unit source and scans it with createXrefFile Yes; the XREF file's path.
inline std::string WriteUnit(const ScratchDir& dir, const std::string& file, std::string_view text) {
    dir.write(file, text);
    XrefScan unit;
    unit.params().createXrefFile = YesNoOpt::Yes;
    EXPECT_TRUE(unit.Run(file)) << file;
    EXPECT_EQ(unit.AllErrors(), 0) << file;
    return unit.f.scan.run.unitState == UnitState::Unit ? XrefOutputPath(unit.f.scan) : std::string();
}

}  // namespace kaldo::test
