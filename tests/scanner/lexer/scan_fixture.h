// A scan over a small in-memory source on a headless console: the predefined
// identifiers entered, level 1 open, listing lines collected, tokens read one by one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "scanner/control/scan_session.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "tests/support/headless_console.h"

namespace kaldo::test {

struct ScannedToken {
    Token kind;
    std::string text;  // IdentKey for identifiers and numbers, StringValue for literals
};

class ScanFixture : public ::testing::Test {
protected:
    explicit ScanFixture(std::string keys = {}) : console(std::move(keys)), scan(console.con) {
        ParamBlock& p = scan.Params;
        p.reserveWordCase = CaseMode::Upper;
        p.identifierCase = CaseMode::AsIs;
        p.activeProcedures = OnOff::Off;
        p.activeColumn = 60;
        p.autoCommenting = OnOff::On;
        p.codeAnalysis = OnOff::On;
        p.lineNumbers = LineNumberMode::Extended;
        p.sourceListing = SourceListingMode::Continuous;
        p.variableScope = ScopeMode::All;
        p.constantScope = ScopeMode::All;
        p.typeScope = ScopeMode::All;
        p.procScope = ScopeMode::All;
        p.labelScope = ScopeMode::Local;
        p.detailLevel = 3;
        scan.listing.lineSink = [this](std::string_view line) { listed.emplace_back(line); };
        // Status texts are written inside the status window's working area.
        SetWindow(scan.con, 5, 4, 75, 21);
    }

    // Sets up a fresh scan of `text`, reading its first line.
    void Start(std::string text) {
        source = std::move(text);
        ResetTokenScanner(scan);
        ResetListingLine(scan);
        scan.parse.Reset();
        scan.run.unitState = UnitState::Program;
        EnterPredefined(scan);
        scan.parse.LexicalLevel = 1;
        scan.tok.TokenKind = Token::None;
        scan.tok.CurrentPosition = {};
        OpenMainText(scan, source);
        ReadFirstLine(scan);
    }

    ScannedToken Next() {
        NextToken(scan);
        const TokenScanner& t = scan.tok;
        std::string text = t.TokenKind == Token::Strng || t.TokenKind == Token::Char ? t.StringValue.str()
                                                                                     : t.IdentKey.str();
        if (!HasText(t.TokenKind)) text.clear();
        return {t.TokenKind, text};
    }

    // Every token up to the end of the text (a token that the end of the text cuts short
    // stays current, so AtEndOfText ends the loop too); the last line is flushed as the
    // run does.
    std::vector<ScannedToken> ScanAll(std::string text) {
        Start(std::move(text));
        listed.clear();
        std::vector<ScannedToken> out;
        for (int guard = 0; guard < 10000; ++guard) {
            ScannedToken tok = Next();
            if (tok.kind == Token::None) break;
            out.push_back(tok);
            if (scan.tok.AtEndOfText) break;
        }
        FlushLine(scan);
        return out;
    }

    // The listing's lines joined by "|".
    std::string Listing() const {
        std::string out;
        for (std::size_t i = 0; i < listed.size(); ++i) out += (i ? "|" : "") + listed[i];
        return out;
    }

    // The number of the fatal error the listing reports ("Error in source:" then "n:..."), 0 if none.
    int ListedError() const {
        for (std::size_t i = 0; i + 1 < listed.size(); ++i)
            if (listed[i] == "Error in source:") return std::stoi(listed[i + 1]);
        return 0;
    }

    HeadlessConsole console;
    ScanSession scan;
    std::string source;
    std::vector<std::string> listed;
};

inline bool operator==(const ScannedToken& a, const ScannedToken& b) { return a.kind == b.kind && a.text == b.text; }
inline void PrintTo(const ScannedToken& t, std::ostream* os) {
    *os << "{" << static_cast<int>(t.kind) << ", \"" << t.text << "\"}";
}

}  // namespace kaldo::test
