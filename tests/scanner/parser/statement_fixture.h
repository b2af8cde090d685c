// A scan of a Pascal text held in memory, from its first token through its main block,
// for the type and statement parser tests: the identifier table, the listing lines and
// the number of the source error that ended the scan (0 when none did).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "params/defaults.h"
#include "scanner/control/scan_session.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/decl_parser.h"
#include "scanner/parser/parser.h"
#include "scanner/parser/parser_state.h"
#include "scanner/parser/statement_support.h"
#include "scanner/parser/uses_clause.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "tests/support/headless_console.h"

namespace kaldo::test {

struct Reference {
    RefMode mode;
    const IdentEntry* withOwner;
    std::uint16_t line;
};

class ParseRun {
public:
    ParseRun() : hc({}, 'Y', false), scan(hc.con) {
        scan.Params = DefaultParamBlock();
        scan.Params.detailLevel = 4;  // field and method references are recorded
    }

    // Scans `text` (a program, a unit or a text without heading); returns the number of
    // the source error that ended it, 0 when it reached its end.
    int Run(std::string_view text) {
        if (!Start(text)) return error_;
        try {
            if (IsWord(scan, Rw::Program) || IsWord(scan, Rw::Uses))
                ParseProgramHeading(scan);
            else if (IsWord(scan, Rw::Unit))
                ParseUnitHeading(scan);
            if (!AtEnd(scan)) ParseBlock(scan);
            FlushLine(scan);
        } catch (const ScanAbort&) {
            if (error_ == 0) error_ = -1;
        }
        return error_;
    }

    // Sets the scan up on `text` and reads its first token, for tests that call a parser
    // operation themselves (inside Try).
    bool Start(std::string_view text) {
        source_ = text;
        error_ = 0;
        lines.clear();
        scan.hooks.message = [this](StatusKind kind, std::string_view line) {
            auto at = line.find("Error ");
            if (kind == StatusKind::Error && at != std::string_view::npos && error_ == 0)
                error_ = std::atoi(std::string(line.substr(at + 6)).c_str());
        };
        scan.listing.lineSink = [this](std::string_view line) { lines.emplace_back(line); };
        ResetTokenScanner(scan);
        ResetListingLine(scan);
        ResetParser(scan);
        EnterPredefined(scan);
        SetUnitState(scan, UnitState::NoHeading);
        scan.parse.LexicalLevel = 1;
        OpenMainText(scan, source_);
        ReadFirstLine(scan);
        return Try([this] { NextToken(scan); }) == 0;
    }

    // Runs one step of the parse; the number of the source error it ended with, or 0.
    template <class F>
    int Try(F&& step) {
        try {
            step();
        } catch (const ScanAbort&) {
            if (error_ == 0) error_ = -1;
        }
        return error_;
    }

    // The entry of `name` (upper case) declared at `level`, or the innermost one with -1.
    const IdentEntry* Entry(std::string_view name, int level = -1) const {
        for (const IdentEntry* e = scan.ids.buckets[BucketOf(name.empty() ? '@' : name[0])]; e; e = e->next)
            if (e->name.view() == name && (level < 0 || e->level == level)) return e;
        return nullptr;
    }
    // The first entry of `name` with class `cls` (fields are found only this way).
    const IdentEntry* Entry(std::string_view name, IdentClass cls) const {
        for (const IdentEntry* e = scan.ids.buckets[BucketOf(name[0])]; e; e = e->next)
            if (e->name.view() == name && e->identClass == cls) return e;
        return nullptr;
    }
    static std::vector<Reference> Refs(const IdentEntry* e) {
        std::vector<Reference> out;
        if (e == nullptr) return out;
        ForEachReference(*e, [&](const RefBlock& b, int i) {
            out.push_back({b.mode[i], b.withOwner[i], b.position[i].line});
        });
        return out;
    }
    static std::vector<RefMode> Modes(const IdentEntry* e) {
        std::vector<RefMode> out;
        for (const Reference& r : Refs(e)) out.push_back(r.mode);
        return out;
    }
    // Names of a field list, in chain order.
    static std::vector<std::string> FieldNames(const IdentEntry* e) {
        std::vector<std::string> out;
        for (const IdentEntry* f = e ? e->fields : nullptr; f != nullptr && out.size() < 100; f = f->nextField)
            out.push_back(f->name.str());
        return out;
    }
    // The listing lines joined by "\n" (each as the listing writes it, prefix included).
    std::string Listing() const {
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }

    HeadlessConsole hc;
    ScanSession scan;
    std::vector<std::string> lines;

private:
    std::string source_;
    int error_ = 0;
};

}  // namespace kaldo::test
