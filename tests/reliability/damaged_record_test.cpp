// Damaged and foreign ParamBlocks, taken as stored: every enumeration outside its value
// set, length bytes above their capacity, zero and extreme margins, widths and page
// lengths. The scanner's run and the driver's main form take a defined path on each.
#include <cstddef>
#include <cstring>

#include "driver/driver_state.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::RunSource;
using test::ScratchDir;

constexpr std::string_view Program =
    "program P;\nuses Crt;\nlabel 1;\nconst C = 1;\ntype R = record a: integer end;\nvar v: R;\n"
    "procedure Q(x: integer);\nbegin\nend;\nbegin\n1: with v do a := C;\nQ(a)\nend.\n";

// Offsets of the one-byte enumerations and numbers the scanner branches on.
constexpr std::size_t ByteFields[] = {
    offsetof(ParamBlock, sourceListing),   offsetof(ParamBlock, reserveWordCase),
    offsetof(ParamBlock, reservedWordEmbolding), offsetof(ParamBlock, identifierCase),
    offsetof(ParamBlock, lineNumbers),     offsetof(ParamBlock, lexicalLevels),
    offsetof(ParamBlock, blockLevels),     offsetof(ParamBlock, blockDiagramming),
    offsetof(ParamBlock, autoCommenting),  offsetof(ParamBlock, activeProcedures),
    offsetof(ParamBlock, activeColumn),    offsetof(ParamBlock, headerMarkers),
    offsetof(ParamBlock, sourceHeader),    offsetof(ParamBlock, sourcePaging),
    offsetof(ParamBlock, sourceIncludeFiles), offsetof(ParamBlock, crossReference),
    offsetof(ParamBlock, detailLevel),     offsetof(ParamBlock, labelScope),
    offsetof(ParamBlock, constantScope),   offsetof(ParamBlock, typeScope),
    offsetof(ParamBlock, variableScope),   offsetof(ParamBlock, procScope),
    offsetof(ParamBlock, labelRefs),       offsetof(ParamBlock, constantRefs),
    offsetof(ParamBlock, typeRefs),        offsetof(ParamBlock, variableRefs),
    offsetof(ParamBlock, procRefs),        offsetof(ParamBlock, createXrefFile),
    offsetof(ParamBlock, readXrefFile),    offsetof(ParamBlock, scanConditionals),
    offsetof(ParamBlock, procTableList),   offsetof(ParamBlock, codeAnalysis),
    offsetof(ParamBlock, xrefHeader),      offsetof(ParamBlock, xrefPaging),
    offsetof(ParamBlock, xrefIncludeFiles), offsetof(ParamBlock, undeclaredIdents),
    offsetof(ParamBlock, printerPort),     offsetof(ParamBlock, printSpooler),
    offsetof(ParamBlock, cgaSnow),         offsetof(ParamBlock, topMargin),
    offsetof(ParamBlock, bottomMargin),    offsetof(ParamBlock, leftMargin),
    offsetof(ParamBlock, sourceHeaderLineCount), offsetof(ParamBlock, xrefHeaderLineCount),
    offsetof(ParamBlock, linesPerPage),
};

// Length bytes of the record's counted texts.
constexpr std::size_t LengthBytes[] = {
    offsetof(ParamBlock, activeDirectory), offsetof(ParamBlock, includeFile),
    offsetof(ParamBlock, recordKey),       offsetof(ParamBlock, printerStartSequence),
    offsetof(ParamBlock, printerEndSequence), offsetof(ParamBlock, dosPath),
    offsetof(ParamBlock, sourceInputExt),  offsetof(ParamBlock, sourceOutputExt),
    offsetof(ParamBlock, unitXrefExt),     offsetof(ParamBlock, includeXrefExt),
    offsetof(ParamBlock, sourceHeaderLines), offsetof(ParamBlock, sourceHeaderLines) + 4 * sizeof(HeaderLine),
    offsetof(ParamBlock, xrefHeaderLines), offsetof(ParamBlock, xrefHeaderLines) + 4 * sizeof(HeaderLine),
};

// The run on a record with one damaged byte ends normally or with a message, never in
// the fatal-error window, and always writes its listing.
void ExpectDefinedRun(const ScratchDir& dir, std::size_t offset, std::uint8_t value, bool printer) {
    test::RunResult r = RunSource(dir, Program, [&](Scan& scan) {
        scan.Params.sourceHeader = OnOff::On;
        scan.Params.sourcePaging = OnOff::On;
        scan.Params.sourceHeaderLineCount = 5;
        scan.Params.xrefHeaderLineCount = 5;
        if (printer) {
            scan.Params.outputFile.clear();
            const std::string device = dir.path("PRN");
            scan.hooks.printerDevices = {device, device, device, device, device};
        }
        RecordBytes(scan.Params)[offset] = value;
    });
    for (const auto& m : r.messages) {
        EXPECT_EQ(m.second.find("Turbo error code"), std::string::npos)
            << "offset " << offset << " = " << int(value) << ": " << m.second;
    }
    if (!printer && !r.anyError()) {
        EXPECT_FALSE(r.listing.empty()) << "offset " << offset << " = " << int(value);
    }
}

TEST(DamagedRecord, ScannerTakesADefinedPathOnEveryOutOfRangeValue) {
    ScratchDir dir;
    dir.write("PRN", "");
    for (std::size_t offset : ByteFields)
        for (int value : {3, 6, 0x7F, 0x80, 0xFF}) ExpectDefinedRun(dir, offset, static_cast<std::uint8_t>(value), false);
    for (std::size_t offset : {offsetof(ParamBlock, printerPort), offsetof(ParamBlock, leftMargin),
                               offsetof(ParamBlock, linesPerPage), offsetof(ParamBlock, topMargin)})
        for (int value : {0, 5, 0xFF}) ExpectDefinedRun(dir, offset, static_cast<std::uint8_t>(value), true);
    for (std::size_t offset : LengthBytes)
        for (int value : {0xFF, 0x80}) ExpectDefinedRun(dir, offset, static_cast<std::uint8_t>(value), false);
}

// Margins, widths and page lengths at their extremes, with headers, markers, paging and
// the header marks pointing outside their lines.
TEST(DamagedRecord, ExtremePageGeometry) {
    ScratchDir dir;
    struct Case {
        std::uint8_t lines, top, bottom, left;
        std::int16_t width;
    } cases[] = {
        {0, 0, 0, 0, 0},     {1, 9, 9, 20, 50},   {3, 255, 255, 255, 248}, {255, 0, 0, 0, -32768},
        {10, 4, 4, 0, 32767}, {2, 1, 0, 60, 50},  {12, 0, 0, 250, 249},
    };
    for (const Case& c : cases) {
        for (bool printer : {false, true}) {
            test::RunResult r = RunSource(dir, Program, [&](Scan& scan) {
                ParamBlock& p = scan.Params;
                p.linesPerPage = c.lines;
                p.topMargin = c.top;
                p.bottomMargin = c.bottom;
                p.leftMargin = c.left;
                p.printerColumnWidth = c.width;
                p.headerMarkers = p.sourceHeader = p.sourcePaging = p.xrefHeader = p.xrefPaging = OnOff::On;
                p.sourceHeaderLineCount = p.xrefHeaderLineCount = 5;
                p.sourceHeaderPageMark = {75, 5};
                p.sourceHeaderFileMark = {200, 9};
                p.xrefHeaderDateMark = {255, 255};
                p.xrefHeaderTimeMark = {74, 0};
                if (printer) {
                    p.outputFile.clear();
                    const std::string device = dir.path("PRN");
                    scan.hooks.printerDevices = {device, device, device, device, device};
                }
            });
            for (const auto& m : r.messages) {
                EXPECT_EQ(m.second.find("Turbo error code"), std::string::npos);
            }
        }
    }
}

// The main form shows a damaged record's values as placeholders and survives its
// position and arrow tables pointing anywhere.
TEST(DamagedRecord, MainFormShowsPlaceholdersAndSurvivesWildTables) {
    test::HeadlessConsole hc(std::string(200, '\r'));
    DriverState st(hc.con);
    st.params = DefaultParamBlock();
    const std::uint8_t column = st.params.fieldColumn[3], row = st.params.fieldRow[3];
    st.params.sourceListing = static_cast<SourceListingMode>(0xFF);
    st.params.crossReference = static_cast<CrossRefMode>(7);
    InitWindows(hc.con, st.params);
    DrawMainScreen(st);
    ShowAllFields(st);
    EXPECT_EQ(test::ScreenText(hc.con, column, row, 10), "??????????");

    for (std::size_t n = 0; n < FieldCount; ++n) {
        st.params.navUp[n] = static_cast<std::uint8_t>(200 + n);
        st.params.navDown[n] = 255;
        st.params.navLeft[n] = 60;
        st.params.navRight[n] = 38;
        st.params.fieldColumn[n] = n % 2 ? 0 : 255;
        st.params.fieldRow[n] = n % 3 ? 0 : 255;
    }
    ShowAllFields(st);
    const int before = hc.con.BeepCount;
    for (int key : {Extended(Key::Up), Extended(Key::Down), Extended(Key::Left), Extended(Key::Right),
                    Extended(Key::Home), Extended(Key::End), int(Key::Space), int(Key::Enter), int('A')}) {
        ApplyOutcome(st, HandleMainKey(st, key));
        EXPECT_LT(st.currentField, MainFormFieldCount);
    }
    EXPECT_GT(hc.con.BeepCount, before);  // moves to fields that do not exist are refused
}

// The side windows and header editors open on a damaged record: header line counts and
// marks past their five lines and 75 columns, colours and margins out of range.
TEST(DamagedRecord, SideWindowsOpenOnADamagedRecord) {
    // Esc, Return and "N" in a fixed pseudo-random order: every window, editor and
    // question ends on one of them, and no loop sees the same key for ever.
    struct Leaving : KeySource {
        std::uint32_t state = 1;
        int ReadKey() override {
            state = state * 1103515245u + 12345u;
            return "\x1b\rN"[(state >> 16) % 3];
        }
        bool KeyPressed() override { return false; }
    } leaving;
    test::HeadlessConsole hc;
    hc.con.keys = &leaving;
    DriverState st(hc.con);
    st.params = DefaultParamBlock();
    ParamBlock& p = st.params;
    p.sourceHeaderLineCount = 255;
    p.xrefHeaderLineCount = 6;
    p.sourceHeaderFileMark = {255, 255};
    p.sourceHeaderPageMark = {74, 6};
    p.sourceHeaderDateMark = {0, 200};
    p.xrefHeaderTimeMark = {76, 5};
    p.xrefHeaderPageMark = {1, 0};
    for (HeaderLine& l : p.sourceHeaderLines) l.len = 255;
    p.frameForeground = -1;
    p.textBackground = 300;
    p.mainForeground = 32767;
    p.printerPort = static_cast<PrinterPort>(9);
    p.topMargin = p.bottomMargin = p.leftMargin = 255;
    p.linesPerPage = 0;
    p.printerColumnWidth = -5;
    p.cgaSnow = static_cast<CgaSnowMode>(4);
    p.readXrefFile = static_cast<YesNoOpt>(7);
    InitWindows(hc.con, st.params);
    DrawMainScreen(st);
    ShowAllFields(st);
    for (int fkey : {Key::F3, Key::F4, Key::F5, Key::F6, Key::F8, Key::F1}) {
        ApplyOutcome(st, HandleMainKey(st, Extended(fkey)));
        EXPECT_EQ(hc.con.WindowDepth, 1) << "F" << fkey - Key::F1 + 1 << " closed its windows";
    }
}

}  // namespace
}  // namespace kaldo
