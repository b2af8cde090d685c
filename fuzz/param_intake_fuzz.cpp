// The ParamBlock intake on arbitrary records: the first 1566 bytes are the record (short
// inputs are padded with zeros), taken as stored, as the scanner receives it from the
// driver. Every enumeration may lie outside its value set, every length byte above its
// capacity, margins, widths and page lengths anywhere in their byte ranges.
//
// One input drives three users of the record:
//   - the scanner's per-file run on a fixed program, with the record's options; its names
//     are kept to the scratch directory (the listing is "OUT.<ext>" there, the printer
//     ports all write to one scratch file), so a fuzzed name never writes elsewhere;
//   - the name rules on the record's own texts (no file is created from them);
//   - the driver's main form: every field shown with the record's labels, positions and
//     arrow tables, then up to 48 keys (the bytes after the record, mapped onto the
//     form's navigation and editing keys; never the launch or the exit).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>

#include "driver/driver_state.h"
#include "fuzz/fuzz_support.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"
#include "scanner/core/file_names.h"
#include "scanner/core/find_file.h"

namespace kaldo::fuzz {
namespace {

constexpr std::string_view Program =
    "program Fix;\n"
    "uses Crt;\n"
    "{$DEFINE Wide}\n"
    "label 10, 20;\n"
    "const Limit = 10; Name = 'fixture';\n"
    "type Point = record x, y: integer; end;\n"
    "  Shape = object p: Point; procedure Draw; virtual; end;\n"
    "var a: array[1..Limit] of Point; i: integer; s: Shape;\n"
    "{$I FIX.INC}\n"
    "procedure Shape.Draw; begin p.x := p.y end;\n"
    "function Twice(n: integer): integer;\n"
    "  procedure Inner; begin end;\n"
    "begin Inner; Twice := n * 2 end;\n"
    "begin\n"
    "{$IFDEF Wide} i := 1; {$ELSE} i := 2; {$ENDIF}\n"
    "  for i := 1 to Limit do with a[i] do begin x := Twice(i); y := x end;\n"
    "  while i > 0 do i := i - 1;\n"
    "  repeat i := i + 1 until i = 3;\n"
    "  case i of 1: goto 10; 2: goto 20; else i := 0 end;\n"
    "10: 20: s.Draw; { a comment } (* another *)\n"
    "end.\n";
constexpr std::string_view Include = "procedure FromInclude(var q: Point); begin q.x := 0 end;\n";

std::tm FixedClock() {
    std::tm t{};
    t.tm_year = 99;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    return t;
}

// The keys the fuzzer's bytes map to: the form's moves, its toggles and typing.
constexpr int FormKeys[] = {
    256 + Key::Up,   256 + Key::Down, 256 + Key::Left, 256 + Key::Right, 256 + Key::Home, 256 + Key::End,
    Key::Space,      Key::Enter,      'A',             'z',              '1',             '3',
    '5',             '9',             '0',             '.',
};

void RunScanner(const ParamBlock& record, const std::string& printerFile) {
    HeadlessDisplay display;
    CyclingKeys keys({}, "YFN");
    Console con;
    con.display = &display;
    con.keys = &keys;
    DetectVideo(con);
    ScanSession scan(con);
    scan.Params = record;
    // Names come from the scratch directory; the record's options stay as stored.
    scan.Params.activeDirectory.clear();
    scan.hooks.inputFile = "FIX.PAS";
    scan.hooks.outputFile = record.outputFile.empty() ? std::string() : std::string("OUT");
    scan.hooks.printerDevices = {printerFile, printerFile, printerFile, printerFile, printerFile};
    scan.hooks.clock = FixedClock;
    scan.hooks.dataDirectoryXref = true;
    RunBatchFile(scan);
}

void NameRules(const ParamBlock& record) {
    const std::string input = record.inputFile.str(), output = record.outputFile.str();
    const std::string_view dir = record.activeDirectory.view();
    NameParts parts = SplitName(input);
    std::string listing = ListingBaseName(output, parts.name);
    listing = DirectoryPrefix(dir, listing);
    listing = WithListingExtension(listing, output, record.sourceOutputExt.view());
    (void)DirectoryPrefix(dir, input, true);
    (void)LastComponent(output);
    (void)HasExtension(input);
    (void)BuildColumnHeading(record);
    // Looks for files only: nothing is created.
    (void)FindFile(record, input, record.sourceInputExt.view(), false);
}

void MainForm(const ParamBlock& record, const std::uint8_t* keys, std::size_t count) {
    HeadlessDisplay display;
    CyclingKeys source({});
    Console con;
    con.display = &display;
    con.keys = &source;
    DetectVideo(con);
    DriverState st(con);
    st.params = record;
    InitWindows(con, st.params);
    DrawMainScreen(st);
    ShowAllFields(st);
    HighlightField(st, st.currentField);
    for (std::size_t i = 0; i < count && i < 48; ++i) {
        const int key = FormKeys[keys[i] % std::size(FormKeys)];
        ApplyOutcome(st, HandleMainKey(st, key));
    }
}

}  // namespace
}  // namespace kaldo::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace kaldo::fuzz;
    ScratchDir();
    WriteFile("FIX.PAS", Program);
    WriteFile("FIX.INC", Include);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaldo;
    using namespace kaldo::fuzz;
    RemoveAllBut({"FIX.PAS", "FIX.INC"});
    const std::string printerFile = ScratchDir() + "/PRN.OUT";
    WriteFile(printerFile, "", 0);

    ParamBlock record{};
    std::memcpy(RecordBytes(record), data, size < ParamBlockSize ? size : ParamBlockSize);
    RunScanner(record, printerFile);
    NameRules(record);
    const std::size_t rest = size > ParamBlockSize ? size - ParamBlockSize : 0;
    MainForm(record, data + ParamBlockSize, rest);
    return 0;
}
