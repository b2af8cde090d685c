// The main option form: its frame, labels and legend, the 38 field values, and the key
// loop (one table of extended keys, one of plain keys) with the exit sequence.
#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "driver/driver_state.h"
#include "params/field_numbers.h"
#include "params/labels.h"

namespace kaldo {

namespace {

// --- The fields ---------------------------------------------------------------------------

enum class Show : std::uint8_t { Text, Output, Label, Nothing, Number3, Digit };

// What Space does to a field.
enum class SpaceRule : std::uint8_t {
    Empty,         // empties the text
    Wrap,          // next value, back to 0 after the last of `count`
    Toggle,        // 0 <-> 1
    BlockDiagram,  // 0 becomes 2, anything else 0
    LabelScope,    // 5 becomes 4, anything else 5
    Scope,         // 0 -> 2 -> 3 -> 4 -> 5 -> 0 (Remote is never chosen here)
    DetailLevel,   // 1 -> 2 -> 3 -> 1
    Nothing,
};

// One row for each form field. The byte fields are reached through offset, while the three counted
// texts are picked by number in TextOf. Rows that are not Show::Label carry ValueSet::OnOff merely
// as a filler.
struct MainField {
    std::uint16_t offset;  // of the byte (or counted text) in the ParamBlock
    Show show;
    ValueSet set;          // Show::Label only
    SpaceRule space;
    std::uint8_t count;    // SpaceRule::Wrap only
};

#define KALDO_FIELD(name) static_cast<std::uint16_t>(offsetof(ParamBlock, name))
// The position of a row is its field number, the same number that indexes fieldColumn, fieldRow
// and the navigation tables and that the field constants name, so rows cannot be moved alone. The
// row for codeFormatting draws nothing, yet Space still toggles its byte. A row left out would
// leave a zero-filled one at the end, which reads as Show::Text and fails the check below.
constexpr std::array<MainField, MainFormFieldCount> MainFields{{
    {KALDO_FIELD(activeDirectory), Show::Text, ValueSet::OnOff, SpaceRule::Empty, 0},
    {KALDO_FIELD(inputFile), Show::Text, ValueSet::OnOff, SpaceRule::Empty, 0},
    {KALDO_FIELD(outputFile), Show::Output, ValueSet::OnOff, SpaceRule::Empty, 0},
    {KALDO_FIELD(sourceListing), Show::Label, ValueSet::SourceListing, SpaceRule::Wrap, 3},
    {KALDO_FIELD(codeFormatting), Show::Nothing, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(reserveWordCase), Show::Label, ValueSet::Case, SpaceRule::Wrap, 4},
    {KALDO_FIELD(reservedWordEmbolding), Show::Label, ValueSet::Embold, SpaceRule::Wrap, 4},
    {KALDO_FIELD(identifierCase), Show::Label, ValueSet::Case, SpaceRule::Wrap, 4},
    {KALDO_FIELD(lineNumbers), Show::Label, ValueSet::LineNumbers, SpaceRule::Wrap, 4},
    {KALDO_FIELD(lexicalLevels), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(blockLevels), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(blockDiagramming), Show::Label, ValueSet::BlockDiagram, SpaceRule::BlockDiagram, 0},
    {KALDO_FIELD(autoCommenting), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(activeProcedures), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(activeColumn), Show::Number3, ValueSet::OnOff, SpaceRule::Nothing, 0},
    {KALDO_FIELD(headerMarkers), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(sourceHeader), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(sourcePaging), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(sourceIncludeFiles), Show::Label, ValueSet::YesNoOpt, SpaceRule::Wrap, 3},
    {KALDO_FIELD(crossReference), Show::Label, ValueSet::CrossRef, SpaceRule::Wrap, 3},
    {KALDO_FIELD(detailLevel), Show::Digit, ValueSet::OnOff, SpaceRule::DetailLevel, 0},
    {KALDO_FIELD(labelScope), Show::Label, ValueSet::Scope, SpaceRule::LabelScope, 0},
    {KALDO_FIELD(labelRefs), Show::Label, ValueSet::RefFilter, SpaceRule::Wrap, 3},
    {KALDO_FIELD(constantScope), Show::Label, ValueSet::Scope, SpaceRule::Scope, 0},
    {KALDO_FIELD(constantRefs), Show::Label, ValueSet::RefFilter, SpaceRule::Wrap, 3},
    {KALDO_FIELD(typeScope), Show::Label, ValueSet::Scope, SpaceRule::Scope, 0},
    {KALDO_FIELD(typeRefs), Show::Label, ValueSet::RefFilter, SpaceRule::Wrap, 3},
    {KALDO_FIELD(variableScope), Show::Label, ValueSet::Scope, SpaceRule::Scope, 0},
    {KALDO_FIELD(variableRefs), Show::Label, ValueSet::RefFilter, SpaceRule::Wrap, 3},
    {KALDO_FIELD(procScope), Show::Label, ValueSet::Scope, SpaceRule::Scope, 0},
    {KALDO_FIELD(procRefs), Show::Label, ValueSet::RefFilter, SpaceRule::Wrap, 3},
    {KALDO_FIELD(scanConditionals), Show::Label, ValueSet::OnOff, SpaceRule::Nothing, 0},
    {KALDO_FIELD(procTableList), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(codeAnalysis), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(undeclaredIdents), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(xrefHeader), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(xrefPaging), Show::Label, ValueSet::OnOff, SpaceRule::Toggle, 0},
    {KALDO_FIELD(xrefIncludeFiles), Show::Label, ValueSet::YesNoOpt, SpaceRule::Wrap, 3},
}};
#undef KALDO_FIELD

// Evaluated at compile time. It holds the table to the rules the code relies on: the texts are
// fields 0 to outputFile and no others, and a count stands exactly where the rule is Wrap.
constexpr bool FieldTableSound() {
    for (std::size_t n = 0; n < MainFields.size(); ++n) {
        const bool text = MainFields[n].show == Show::Text || MainFields[n].show == Show::Output;
        if (text != (n <= field::outputFile)) return false;
        if ((MainFields[n].space == SpaceRule::Wrap) != (MainFields[n].count != 0)) return false;
    }
    // Two rows are compared by offset, one in the middle and the one for xrefIncludeFiles, which
    // catches rows that have slipped against the field constants.
    return MainFields[field::activeColumn].offset == offsetof(ParamBlock, activeColumn) &&
           MainFields[field::xrefIncludeFiles].offset == offsetof(ParamBlock, xrefIncludeFiles);
}
static_assert(FieldTableSound());

// Works as a range test because the text fields come first in the table, which FieldTableSound
// enforces.
constexpr bool IsTextField(int n) { return n >= 0 && n <= field::outputFile; }

// A number other than the first two gives outputFile, so a caller must know that n is a text field
// before asking.
PStr<40>& TextOf(ParamBlock& p, int n) {
    switch (n) {
        case field::activeDirectory: return p.activeDirectory;
        case field::inputFile: return p.inputFile;
        default: return p.outputFile;
    }
}

// Gives a reference into the record itself, so a write through it changes the parameters at once.
// The number is not checked here; it has to be a valid field number.
std::uint8_t& ByteOf(ParamBlock& p, int n) { return RecordBytes(p)[MainFields[static_cast<std::size_t>(n)].offset]; }

// Cuts text at width and fills the rest with blanks, which wipes what a longer value left behind:
// "ABC" in a width of 40 is followed by 37 blanks. Text longer than width gets no filler, since
// the loop starts past its end.
void WritePadded(Console& con, std::string_view text, std::size_t width) {
    WriteText(con, text.substr(0, width));
    for (std::size_t k = text.size(); k < width; ++k) WriteChar(con, ' ');
}

// Field n's value at its place in the colours selected now.
void WriteField(DriverState& st, int n) {
    // The place on the screen comes from the parameter record too, not from a constant in the
    // code.
    ParamBlock& p = st.params;
    const MainField& f = MainFields[static_cast<std::size_t>(n)];
    GotoXY(st.con, p.fieldColumn[n], p.fieldRow[n]);
    switch (f.show) {
        case Show::Text: WritePadded(st.con, TextOf(p, n).view(), 40); break;
        case Show::Output:
            // An empty output name is displayed as the printer, but the record stays empty. The
            // text has 13 characters, so 27 blanks follow it. The blank after the hex escape also
            // ends the escape.
            if (p.outputFile.empty()) WritePadded(st.con, " ---\x10 Printer", 40);
            else WritePadded(st.con, p.outputFile.view(), 40);
            break;
        // No padding is added here, unlike for the texts, so the labels of one set have to cover
        // each other.
        case Show::Label: WriteText(st.con, LabelOf(f.set, ByteOf(p, n))); break;
        case Show::Nothing: break;
        case Show::Number3: {
            char buf[8];
            // Right-aligned in three places, so 72 becomes " 72". A byte has at most three digits,
            // which keeps the result well inside the buffer.
            std::snprintf(buf, sizeof buf, "%3u", static_cast<unsigned>(ByteOf(p, n)));
            WriteText(st.con, buf);
            break;
        }
        case Show::Digit: {
            const std::uint8_t v = ByteOf(p, n);
            // A value above 9 has no single digit; the question mark keeps the field one character
            // wide.
            WriteChar(st.con, v <= 9 ? static_cast<char>('0' + v) : '?');
            break;
        }
    }
}

// Changes only the record. The caller redraws the field, as OnSpace does by returning the
// highlight outcome.
void ApplySpace(DriverState& st, int n) {
    const MainField& f = MainFields[static_cast<std::size_t>(n)];
    // Texts are dealt with first and return, because ByteOf below would treat the start of the
    // counted text as a plain value.
    if (f.space == SpaceRule::Empty) {
        TextOf(st.params, n).clear();
        return;
    }
    std::uint8_t& v = ByteOf(st.params, n);
    switch (f.space) {
        // With a count of 3 the values run 0, 1, 2, 0. The sum is formed as an int, so 255 does
        // not overflow: it gives 256 and falls back to 0, as does any other value past the last.
        case SpaceRule::Wrap: v = (v + 1 >= f.count) ? 0 : static_cast<std::uint8_t>(v + 1); break;
        case SpaceRule::Toggle: v = v == 0 ? 1 : 0; break;
        // A stored 1 also becomes 0, and from there the next press gives 2.
        case SpaceRule::BlockDiagram: v = v == 0 ? 2 : 0; break;
        case SpaceRule::LabelScope: v = v == 5 ? 4 : 5; break;
        case SpaceRule::Scope:
            // Testing for 5 or more, not just 5, brings an out-of-range value back to the start of
            // the cycle.
            if (v >= 5) {
                v = 0;
            } else {
                ++v;
                // Steps over 1, so 0 goes to 2 in a single press.
                if (v == 1) ++v;
            }
            break;
        // Never yields 0: a stored 0 becomes 1, and 3 or more goes back to 1.
        case SpaceRule::DetailLevel: v = (v >= 3) ? 1 : static_cast<std::uint8_t>(v + 1); break;
        case SpaceRule::Empty:
        case SpaceRule::Nothing: break;
    }
}

// --- The form -----------------------------------------------------------------------------

constexpr std::string_view ProductLine = "Kaldo Ver 5.50S Pascal Lister/Referencer";

// DrawMainScreen walks both label tables with one index, on rows 10 to 22, so the two must keep
// the same length.
constexpr std::array<std::string_view, 13> LeftLabels{
    "---------------:       ---", "Reserve Words:", "Identifiers:", "Line Numbers:", "Lexical Levels:",
    "Block Levels:", "Block Diagramming:", "Auto Commenting:", "Active Procedures:", "Header Markers:",
    "Header:", "Page Numbering:", "Read Include Files:"};
constexpr std::array<std::string_view, 13> RightLabels{
    "Detail Level:", "Labels:", "Constants:", "Types:", "Variables:", "Procs/Funcs:", "Scan Conditionals:",
    "Proc Table List:", "Code Analysis:", "Undeclared Idents:", "Header:", "Page Numbering:",
    "Read Include Files:"};

// Both mode words are seven characters wide, the second through its leading blank, so each fully
// covers the other at column 6.
constexpr std::string_view ModeWordPrimary = "Primary";
constexpr std::string_view ModeWordEditor = " Editor";
// Codes 0x18 to 0x1b are the up, down, right and left arrows of the PC character set. This legend
// has 38 characters and is drawn only on a cleared screen, so it need not cover a longer one.
constexpr std::string_view MainLegend = "\x18  \x19  \x1a  \x1b  <F1>  <Home>  <End>  <Esc>";
// Padded to 45 characters, the length of the legend for choice fields, so either one replaces the
// other completely.
constexpr std::string_view TextFieldLegend = "\x18  \x19  \x1a  <Spc> <F1> <Home> <End> <Ret> <Esc> ";
constexpr std::string_view ChoiceFieldLegend = "\x18  \x19  \x1a  \x1b  <F1>  <Home>  <End>  <Esc>  <Spc>";
// Starting at column 30, its 47 characters end at column 76, inside the box. The last two are
// blanks, so a legend of 45 characters written over it leaves nothing visible.
constexpr std::string_view EditorLegend = "\x1a  \x1b  <A/N>  <Del>  <Ins>  <BkSpc>  ^K  <Ret>  ";

// A line across the box: left end, 77 of fill, right end.
void Rule(Console& con, int row, char left, char fill, char right) {
    GotoXY(con, 1, row);
    WriteChar(con, left);
    // With the two ends the line is 79 characters wide, matching the side borders at columns 1 and
    // 79.
    for (int k = 0; k < 77; ++k) WriteChar(con, fill);
    WriteChar(con, right);
}

// --- Text editing on fields 0..2 ------------------------------------------------------------

void EditMainText(DriverState& st, int firstKey) {
    // Works on the current field, which must be a text field. The first key has already been read
    // by the key loop and is passed on to the editor.
    Console& con = st.con;
    const int n = st.currentField;
    SelectColours(st, ColourPair::Main);
    WriteAt(con, 6, 24, ModeWordEditor);
    WriteAt(con, 30, 24, EditorLegend);
    PStr<40>& text = TextOf(st.params, n);
    // The empty output field still shows the printer text, which is not part of the value; it is
    // blanked before the editing starts.
    if (n == field::outputFile && text.empty()) {
        GotoXY(con, st.params.fieldColumn[n], st.params.fieldRow[n]);
        WritePadded(con, {}, 40);
    }
    // Needed again because blanking the field moved the cursor to its end.
    GotoXY(con, st.params.fieldColumn[n], st.params.fieldRow[n]);
    EditTextField(st, firstKey, text, 40, true, false);
    SelectColours(st, ColourPair::Main);
    // Only the mode word is put back here. The legend changes when HighlightField reaches a field
    // that has a legend of its own.
    WriteAt(con, 6, 24, ModeWordPrimary);
}

// --- Key actions --------------------------------------------------------------------------

KeyOutcome Stay() { return {}; }
// Handlers return what should happen next instead of drawing it themselves; this outcome has the
// current field redrawn after its value or the colours changed.
KeyOutcome Highlight() { return {ActionHighlight, 0}; }
KeyOutcome Quit() { return {ActionQuit, 0}; }
// Moves along a navigation table; a damaged entry leads nowhere.
KeyOutcome MoveTo(DriverState& st, int m) {
    // Navigation entries come out of the parameter record, so they are checked before they can
    // index the field table.
    if (m < 0 || m >= static_cast<int>(MainFormFieldCount)) {
        Beep(st.con);
        return Stay();
    }
    return {ActionMove, static_cast<std::uint8_t>(m)};
}
KeyOutcome Refuse(DriverState& st) {
    Beep(st.con);
    return Stay();
}

// With the listing off, OnUp and OnDown use this to leave the navigation tables and pass over a
// part of the form.
bool SourceListingOff(const DriverState& st) { return st.params.sourceListing == SourceListingMode::Off; }

using KeyAction = KeyOutcome (*)(DriverState&, int key);

KeyOutcome OnFunctionKeyHelp(DriverState& st, int) {
    ShowFunctionKeyHelp(st.con, st.params);
    return Stay();
}
KeyOutcome OnFieldHelp(DriverState& st, int) {
    ShowFieldHelp(st.con, st.params, st.help, st.currentField);
    return Stay();
}
KeyOutcome OnSourceHeader(DriverState& st, int) {
    EditListingHeader(st, ListingHeader::Source);
    return Stay();
}
KeyOutcome OnXrefHeader(DriverState& st, int) {
    EditListingHeader(st, ListingHeader::CrossReference);
    return Stay();
}
KeyOutcome OnScreenControl(DriverState& st, int) {
    ScreenControlWindow(st);
    // Only changed colours call for a redraw; otherwise the form under the window is still right.
    if (!st.coloursChanged) return Stay();
    SelectColours(st, ColourPair::Main);
    return Highlight();
}
KeyOutcome OnPrinterControl(DriverState& st, int) {
    PrinterControlWindow(st);
    return Stay();
}
KeyOutcome OnFileSelector(DriverState& st, int) {
    PStr<40> chosen{};
    InputFileSelector(st, chosen);
    // An empty name means that nothing was chosen, and the present input file stays.
    if (chosen.empty()) return Stay();
    st.params.inputFile = chosen.view();
    // The input file may not be the current field, so it is drawn in its own right. The highlight
    // that follows reverses it again if it is the current one.
    ShowField(st, field::inputFile);
    return Highlight();
}
KeyOutcome OnFileControl(DriverState& st, int) {
    FileControlWindow(st);
    return Stay();
}
// No redraw is asked for, because ReadCombination itself redraws the fields and highlights field 0
// after a successful read.
KeyOutcome OnReadCombination(DriverState& st, int) {
    ReadCombination(st);
    return Stay();
}
KeyOutcome OnSaveCombination(DriverState& st, int) {
    SaveCombination(st);
    return Stay();
}
KeyOutcome OnLaunch(DriverState& st, int) {
    LaunchScanner(st);
    return Stay();
}
KeyOutcome OnHome(DriverState& st, int) { return MoveTo(st, 0); }
KeyOutcome OnEnd(DriverState& st, int) { return MoveTo(st, field::xrefIncludeFiles); }
KeyOutcome OnUp(DriverState& st, int) {
    // From the first field, Up wraps directly to the last field when the listing is off.
    if (st.currentField == 0 && SourceListingOff(st)) return MoveTo(st, field::xrefIncludeFiles);
    return MoveTo(st, st.params.navUp[st.currentField]);
}
KeyOutcome OnDown(DriverState& st, int) {
    // Down from the source listing choice jumps to the detail level when the listing is off, past
    // the fields between them.
    if (st.currentField == field::sourceListing && SourceListingOff(st)) return MoveTo(st, field::detailLevel);
    return MoveTo(st, st.params.navDown[st.currentField]);
}
KeyOutcome OnLeft(DriverState& st, int) { return MoveTo(st, st.params.navLeft[st.currentField]); }
// On a choice field this simply moves. On a text field it opens the editor on the existing text
// and then goes on to the field below.
KeyOutcome OnRight(DriverState& st, int) {
    const int n = st.currentField;
    if (!IsTextField(n)) return MoveTo(st, st.params.navRight[n]);
    PStr<40>& text = TextOf(st.params, n);
    // The editor needs a first key, and here that is the first character of the text; an empty
    // text has none to give.
    if (text.empty()) return Refuse(st);
    st.parametersModified = true;
    // The cast keeps characters from 0x80 upwards positive, where a signed char would turn into a
    // negative key.
    EditMainText(st, static_cast<unsigned char>(text[0]));
    return MoveTo(st, st.params.navDown[n]);
}

// Return leads on from a text field only; on a choice field it is refused with a beep.
KeyOutcome OnReturn(DriverState& st, int) {
    if (!IsTextField(st.currentField)) return Refuse(st);
    return MoveTo(st, st.params.navDown[st.currentField]);
}
KeyOutcome OnEsc(DriverState& st, int) { return ExitSequence(st) ? Quit() : Stay(); }
KeyOutcome OnSpace(DriverState& st, int) {
    st.parametersModified = true;
    ApplySpace(st, st.currentField);
    return Highlight();
}
// Takes the printable keys that have no binding. Letters are raised first: 'a' is 97 and becomes
// 65, 'A'. Text fields open the editor with the key, the two numeric fields take digits, and
// elsewhere the key only beeps.
KeyOutcome OnTyped(DriverState& st, int key) {
    st.parametersModified = true;
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    const int n = st.currentField;
    KeyOutcome out = Highlight();
    if (IsTextField(n)) {
        EditMainText(st, key);
        out = MoveTo(st, st.params.navDown[n]);
    } else if (n == field::detailLevel && key >= '1' && key <= '3') {
        // The key is known to be '1' to '3' here, so the stored level is 1 to 3.
        st.params.detailLevel = static_cast<std::uint8_t>(key - '0');
    } else if (n == field::activeColumn && key >= '0' && key <= '9') {
        GotoXY(st.con, st.params.fieldColumn[n], st.params.fieldRow[n]);
        const int value = EnterNumber(st, key, true, 20, 126);
        if (value != 0) st.params.activeColumn = static_cast<std::uint8_t>(value);  // 0: left with Esc
    } else {
        Beep(st.con);
    }
    // If MoveTo refused a damaged entry, this still gets the edited field redrawn; if it did give
    // a move, ApplyOutcome looks at the move first.
    out.flags |= ActionHighlight;
    return out;
}

struct KeyBinding {
    int key;  // as ReadDriverKey gives it
    KeyAction action;
};

// Holds keys of 256 and above, the range for which HandleMainKey picks this table. A binding
// placed in the wrong table would never be found.
constexpr std::array<KeyBinding, 17> ExtendedKeys{{
    {Extended(Key::F1), OnFunctionKeyHelp},
    {Extended(Key::F2), OnFieldHelp},
    {Extended(Key::F3), OnSourceHeader},
    {Extended(Key::F4), OnXrefHeader},
    {Extended(Key::F5), OnScreenControl},
    {Extended(Key::F6), OnPrinterControl},
    {Extended(Key::F7), OnFileSelector},
    {Extended(Key::F8), OnFileControl},
    {Extended(Key::F9), OnReadCombination},
    {Extended(Key::F10), OnSaveCombination},
    {Extended(Key::AltF9), OnLaunch},
    {Extended(Key::Home), OnHome},
    {Extended(Key::End), OnEnd},
    {Extended(Key::Up), OnUp},
    {Extended(Key::Down), OnDown},
    {Extended(Key::Left), OnLeft},
    {Extended(Key::Right), OnRight},
}};

constexpr std::array<KeyBinding, 3> PlainKeys{{
    {Key::Enter, OnReturn},
    {Key::Esc, OnEsc},
    {Key::Space, OnSpace},
}};

// Returns the first match, or null when the key is unbound, which lets HandleMainKey go on to the
// printable keys.
KeyAction Lookup(std::span<const KeyBinding> table, int key) {
    for (const KeyBinding& b : table)
        if (b.key == key) return b.action;
    return nullptr;
}

// Does not return until one of the two letters is pressed, and gives it in upper case, so callers
// compare with 'Y' alone.
int ReadYesNo(DriverState& st) {
    for (;;) {
        const int key = ReadDriverKey(st);
        if (key == 'Y' || key == 'y') return 'Y';
        if (key == 'N' || key == 'n') return 'N';
        Beep(st.con);
    }
}

}  // namespace

// --- Drawing ----------------------------------------------------------------------------------

void DrawMainScreen(DriverState& st) {
    Console& con = st.con;
    SelectColours(st, ColourPair::Main);
    ClrScr(con);
    // The characters are box drawing codes of the PC character set. Rows 1, 3, 7, 23 and 25 are
    // double lines and row 9 is a single one.
    Rule(con, 1, '\xC9', '\xCD', '\xBB');
    Rule(con, 3, '\xCC', '\xCD', '\xB9');
    Rule(con, 7, '\xCC', '\xCD', '\xB9');
    Rule(con, 9, '\xC7', '\xC4', '\xB6');
    Rule(con, 23, '\xCC', '\xCD', '\xB9');
    Rule(con, 25, '\xC8', '\xCD', '\xBC');
    // These are the 19 rows of the 25 that carry no horizontal line and so need the side borders
    // drawn.
    for (int row : {2, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24}) {
        WriteAt(con, 1, row, "\xBA");
        WriteAt(con, 79, row, "\xBA");
    }
    // The divider at column 39 is drawn after the lines, because it replaces their characters at
    // rows 7, 9 and 23 with the matching junctions.
    for (int row = 7; row <= 23; ++row) {
        const char c = row == 7 ? '\xCB' : row == 9 ? '\xD7' : row == 23 ? '\xCA' : '\xBA';
        WriteAt(con, 39, row, std::string_view(&c, 1));
    }
    WriteAt(con, 8, 2, ProductLine);
    WriteAt(con, 5, 4, "Active Directory:");
    WriteAt(con, 5, 5, "Active Input File:");
    WriteAt(con, 5, 6, "Active Output File:");
    WriteAt(con, 5, 8, "Source Listing:");
    WriteAt(con, 44, 8, "Cross Reference:");
    for (std::size_t k = 0; k < LeftLabels.size(); ++k) {
        WriteAt(con, 5, 10 + static_cast<int>(k), LeftLabels[k]);
        WriteAt(con, 44, 10 + static_cast<int>(k), RightLabels[k]);
    }
    WriteAt(con, 6, 24, "Primary Key Options ==> ");
    WriteAt(con, 30, 24, MainLegend);
}

// Draws the field in the normal colours, whether or not it is the current one. A number outside
// the form is ignored.
void ShowField(DriverState& st, int n) {
    if (n < 0 || n >= static_cast<int>(MainFormFieldCount)) return;
    SelectColours(st, ColourPair::Main);
    WriteField(st, n);
}

void HighlightField(DriverState& st, int n) {
    if (n < 0 || n >= static_cast<int>(MainFormFieldCount)) return;
    SelectColours(st, ColourPair::MainReversed);
    WriteField(st, n);
    // The legend, and whatever is written next, must not appear in reversed colours.
    SelectColours(st, ColourPair::Main);
    // Texts and four of the choices bring their own legend; for the other fields the legend on the
    // screen is left as it is.
    if (IsTextField(n)) {
        WriteAt(st.con, 30, 24, TextFieldLegend);
    } else if (n == field::sourceListing || n == field::sourceIncludeFiles || n == field::crossReference ||
               n == field::xrefIncludeFiles) {
        WriteAt(st.con, 30, 24, ChoiceFieldLegend);
    }
}

// Leaves no field highlighted, so the caller follows with HighlightField, as ReadCombination does.
void ShowAllFields(DriverState& st) {
    for (int n = 0; n < static_cast<int>(MainFormFieldCount); ++n) ShowField(st, n);
}

// --- The key loop -----------------------------------------------------------------------------

KeyOutcome HandleMainKey(DriverState& st, int key) {
    // Keys of 256 and above are the extended ones, such as arrows and function keys; the plain
    // characters lie below.
    KeyAction action = key >= 256 ? Lookup(ExtendedKeys, key) : Lookup(PlainKeys, key);
    // Covers '!' to 'z'. Space, 32, is bound in the plain table and stays outside the range.
    if (!action && key >= 33 && key <= 122) action = OnTyped;
    if (!action) return Refuse(st);
    return action(st, key);
}

// Quit is looked at first, then a move, then a plain highlight, so a result with several flags
// takes the first that applies. False ends the key loop.
bool ApplyOutcome(DriverState& st, KeyOutcome outcome) {
    if (outcome.flags & ActionQuit) return false;
    if (outcome.flags & ActionMove) {
        // The old field must return to normal colours before currentField changes, or two fields
        // would stay highlighted.
        ShowField(st, st.currentField);
        st.currentField = outcome.moveTo;
        HighlightField(st, st.currentField);
    } else if (outcome.flags & ActionHighlight) {
        HighlightField(st, st.currentField);
    }
    return true;
}

// Each turn reads a key, runs its handler and applies the outcome; the loop ends only on the quit
// outcome.
void RunKeyLoop(DriverState& st) {
    while (ApplyOutcome(st, HandleMainKey(st, ReadDriverKey(st)))) {
    }
}

bool ExitSequence(DriverState& st) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    NormalCursor(st);
    OpenWindow(con, 5, 4, 75, 9, 1, p.frameForeground, p.frameBackground, " Program Abort Sequence ",
               p.titleForeground, p.textForeground, p.textBackground);
    // Starting with 'N' makes the second question appear when nothing was modified. With modified
    // parameters, 'Y' saves and skips the second question, while 'N' goes on to it.
    int answer = 'N';
    if (st.parametersModified) {
        WriteAt(con, 10, 4, "WARNING: Updated parameters have not been saved.");
        Beep(con);
        // Written after the warning although it stands above it, so that the cursor rests behind
        // the question and the answer is echoed there.
        WriteAt(con, 10, 2, "Save parameters before exiting? <Y/N>: ");
        answer = ReadYesNo(st);
        WriteChar(con, static_cast<char>(answer));
        if (answer == 'Y') SaveCombination(st);
    }
    if (answer != 'Y') {
        WriteAt(con, 10, 2, "    Do you wish to quit the program? <Y/N>: ");
        answer = ReadYesNo(st);
    }
    // A database that fails to close turns the answer back to 'N', and the key loop goes on.
    if (answer == 'Y' && !CloseDatabase(st.db)) {
        ReportError(st, "Error in closing KALDO.DB file.");
        answer = 'N';
    }
    // The window and the cursor are put back for both answers, since the form may stay in use.
    CloseWindow(con);
    HideCursor(st);
    return answer == 'Y';
}

}  // namespace kaldo
