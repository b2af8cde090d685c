// A scan whose listing goes to a memory stream, for the cross-reference and report tests:
// whole Pascal texts are parsed through the same steps as the run sequence, or small
// identifier tables are built by hand through DeclareIdent and ReferenceIdent.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "params/defaults.h"
#include "scanner/control/scan_session.h"
#include "scanner/core/error_report.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/code_analysis.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/end_of_run.h"
#include "scanner/listing/page_writer.h"
#include "scanner/parser/decl_parser.h"
#include "scanner/parser/ident_lookup.h"
#include "scanner/parser/parser.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "scanner/symbols/reserved_words.h"
#include "scanner/lexer/scan_idents.h"
#include "tests/support/clock_reading.h"
#include "tests/support/golden.h"
#include "tests/support/headless_console.h"

namespace kaldo::test {

class XrefScan {
public:
    explicit XrefScan(std::string keys = {}) : hc(std::move(keys), 'Y', false) {
        ParamBlock& p = scan.Params;
        p = DefaultParamBlock();
        // A plain listing: no pages, no prefix columns, words as written, reports off.
        p.sourceListing = SourceListingMode::Off;
        p.lineNumbers = LineNumberMode::Relative;
        p.lexicalLevels = OnOff::Off;
        p.blockLevels = OnOff::Off;
        p.blockDiagramming = BlockDiagramMode::Off;
        p.autoCommenting = OnOff::Off;
        p.activeProcedures = OnOff::Off;
        p.codeFormatting = OnOff::Off;
        p.reserveWordCase = CaseMode::AsIs;
        p.identifierCase = CaseMode::AsIs;
        p.reservedWordEmbolding = EmboldMode::Off;
        p.headerMarkers = OnOff::Off;
        p.sourceHeader = OnOff::Off;
        p.sourcePaging = OnOff::Off;
        p.xrefHeader = OnOff::Off;
        p.xrefPaging = OnOff::Off;
        p.procTableList = OnOff::Off;
        p.codeAnalysis = OnOff::Off;
        p.printSpooler = OnOff::Off;
        p.printerColumnWidth = 75;  // reference lines break at 75
        p.leftMargin = 0;
        scan.hooks.clock = [] { return ClockReading(1990, 12, 21, 9, 5, 0); };
        scan.hooks.message = [this](StatusKind, std::string_view line) { messages.emplace_back(line); };
        out = open_memstream(&buffer, &size);
        RunState& run = scan.run;
        run.output = out;
        run.outputBorrowed = true;
        run.outputOpen = true;
        run.outputKind = OutputKind::DiskFile;
        run.ScanActive = true;
        ResetTokenScanner(scan);
        ResetListingLine(scan);
        ResetPageState(scan);
        EnterPredefined(scan);
        ResetParser(scan);
        // Source lines go to the listing as they are (no prefix columns are selected).
        scan.listing.lineSink = [this](std::string_view line) { WriteListingLine(scan, line); };
    }
    ~XrefScan() {
        if (out) std::fclose(out);
        std::free(buffer);
    }
    XrefScan(const XrefScan&) = delete;
    XrefScan& operator=(const XrefScan&) = delete;

    // Parses a whole text as the run sequence does; returns the number of the source
    // error that ended it (0 for none). The listing so far is in Listing().
    int Parse(std::string_view source) {
        sourceText = source;
        OpenMainText(scan, sourceText);
        ReadFirstLine(scan);
        SetUnitState(scan, UnitState::Program);
        try {
            NextToken(scan);
            const std::uint8_t word = scan.tok.TokenKind == Token::Ident ? scan.tok.ReservedWord : 0;
            if (word == Rw::Program || word == Rw::Uses) {
                ParseProgramHeading(scan);
            } else if (word == Rw::Unit) {
                ParseUnitHeading(scan);
            } else {
                SetUnitState(scan, UnitState::NoHeading);
            }
            ParseBlock(scan);
            if (scan.parse.LexicalLevel != 1) ReportSourceError(scan, 11);
            if (scan.tok.TokenKind != Token::Period && scan.run.unitState != UnitState::NoHeading)
                ReportSourceError(scan, 13, static_cast<int>(Token::Period));
            FlushLine(scan);
        } catch (const ScanAbort&) {
            return scan.run.errorsSeen ? 1 : -1;
        }
        return 0;
    }

    // Parses the fixture file tests/scanner/listing/xref_golden/<name>.
    int ParseFixture(const std::string& name) {
        std::ifstream in(SourcePath("tests/scanner/listing/xref_golden/" + name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        fixtureText = ss.str();
        EXPECT_FALSE(fixtureText.empty()) << name;
        return Parse(fixtureText);
    }

    // --- hand-built tables: declarations and references at a given place
    void At(std::uint16_t line, int level = 1, std::uint16_t subLine = 0) {
        scan.tok.CurrentPosition = {line, subLine};
        scan.parse.LexicalLevel = static_cast<std::int16_t>(level);
    }
    IdentEntry* Declare(std::string_view name, IdentClass cls, DataType type = DataType::Integer) {
        Key(name);
        IdentEntry* e = nullptr;
        DeclareIdent(scan, e, true);
        e->identClass = cls;
        e->dataType = type;
        return e;
    }
    IdentEntry* Reference(std::string_view name, RefMode mode = RefMode::Use) {
        Key(name);
        scan.parse.refMode = mode;
        IdentEntry* e = ReferenceIdent(scan);
        scan.parse.refMode = RefMode::Use;
        return e;
    }
    // A program heading as the parser enters it: DEMO at level 0 owning level 1.
    IdentEntry* Program(std::string_view name) {
        SetUnitState(scan, UnitState::Program);
        At(1, 0);
        IdentEntry* e = Declare(name, IdentClass::Program, DataType::Undefnd);
        scan.parse.CurrentUnit = e;
        scan.parse.ScopeOwner[1] = e;
        scan.parse.ProcMap[1]->entry = e;
        scan.parse.LexicalLevel = 1;
        return e;
    }

    // The listing written so far, lines ended by "\n".
    std::string Listing() {
        std::fflush(out);
        std::string s(buffer, size);
        std::string lf;
        lf.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) lf.push_back(s[i]);
        return lf;
    }
    bool Saw(std::string_view wanted) const {
        for (const auto& m : messages)
            if (m.find(wanted) != std::string::npos) return true;
        return false;
    }

    HeadlessConsole hc;
    ScanSession scan{hc.con};
    std::string sourceText, fixtureText;
    std::vector<std::string> messages;
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = nullptr;

private:
    void Key(std::string_view name) {
        scan.tok.TokenKind = Token::Ident;
        scan.tok.IdentKey = name;
        scan.tok.RawText = name;
    }
};

}  // namespace kaldo::test
