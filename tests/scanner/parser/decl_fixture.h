// A parsed Pascal text for the parser's tests: the scan runs on a headless console over
// an in-memory source, through the same steps as the run sequence (heading, block, level
// and final "." checks), and keeps the number of the source error that ended it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "params/defaults.h"
#include "scanner/control/scan_session.h"
#include "scanner/core/error_report.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/decl_parser.h"
#include "scanner/parser/parser.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "scanner/symbols/reserved_words.h"
#include "tests/support/headless_console.h"

namespace kaldo::test {

// A fragment that must end the scan with the given source error.
struct ErrorCase {
    const char* source;
    int error;
};

class ParsedText {
public:
    ParsedText() {
        scan.Params = DefaultParamBlock();
        scan.Params.readXrefFile = YesNoOpt::No;  // USES clauses only name their units here
        scan.hooks.message = [this](StatusKind, std::string_view line) {
            auto at = line.find("Error ");
            if (at != std::string_view::npos) error = std::atoi(std::string(line.substr(at + 6)).c_str());
        };
    }
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    // Parses `source`; returns the number of the source error that ended the scan, 0 when
    // it ended without one.
    int Parse(std::string_view source) {
        text = source;
        error = 0;
        ResetTokenScanner(scan);
        ResetListingLine(scan);
        EnterPredefined(scan);
        ResetParser(scan);
        OpenMainText(scan, text);
        ReadFirstLine(scan);
        SetUnitState(scan, UnitState::Program);
        try {
            NextToken(scan);
            const std::uint8_t word = scan.tok.TokenKind == Token::Ident ? scan.tok.ReservedWord : 0;
            if (word == Rw::Program || word == Rw::Uses) {
                ParseProgramHeading(scan);
            } else if (word == Rw::Unit) {
                ParseUnitHeading(scan);
                if (scan.Params.sourceListing == SourceListingMode::Off &&
                    scan.Params.crossReference == CrossRefMode::Off)
                    return error;
            } else {
                SetUnitState(scan, UnitState::NoHeading);
            }
            ParseBlock(scan);
            if (scan.parse.LexicalLevel != 1) ReportSourceError(scan, 11);
            if (scan.tok.TokenKind != Token::Period && scan.run.unitState != UnitState::NoHeading)
                ReportSourceError(scan, 13, static_cast<int>(Token::Period));
        } catch (const ScanAbort&) {
            if (error == 0) error = -1;  // ended without a reported number
        }
        return error;
    }

    // Every entry named `name` (upper case), innermost first, active or not.
    std::vector<IdentEntry*> All(std::string_view name) {
        std::vector<IdentEntry*> found;
        for (IdentEntry* e = scan.ids.buckets[BucketOf(name[0])]; e != nullptr; e = e->next)
            if (e->name.view() == name) found.push_back(e);
        return found;
    }
    // The first entry named `name` (the innermost), or nil.
    IdentEntry* Find(std::string_view name) {
        auto all = All(name);
        return all.empty() ? nullptr : all.front();
    }
    // Names along a nextInList chain.
    static std::string Chain(const IdentEntry* e) {
        std::string out;
        for (; e != nullptr; e = e->nextInList) {
            if (!out.empty()) out += ",";
            out += e->name.str();
        }
        return out;
    }
    static int RefCount(const IdentEntry& e) {
        int n = 0;
        ForEachReference(e, [&](const RefBlock&, int) { ++n; });
        return n;
    }

    HeadlessConsole hc;
    ScanSession scan{hc.con};
    std::string text;
    int error = 0;
};

}  // namespace kaldo::test
