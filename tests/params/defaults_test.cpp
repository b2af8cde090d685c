/*
 * Checks the default parameter record against a separate picture of the form it describes.
 * MainForm draws the fixed texts in a character grid, and Fields gives the row, value width and
 * half for each field number, so its order must follow the numbering of the record's position and
 * arrow tables. The layout test places the values in the grid, two tests follow the arrow tables,
 * and the last two look at the header lines and the record's raw bytes. Each test builds its own
 * record, so they can run in any order.
 */
#include "params/defaults.h"

#include <gtest/gtest.h>

#include <array>
#include <queue>
#include <string>

#include "params/field_numbers.h"
#include "params/field_table.h"

namespace kaldo {
namespace {

constexpr int FormColumns = 80, FormRows = 25;

// The main form's fixed texts (1-based columns and rows), without the field values.
class MainForm {
public:
    MainForm() {
        // The array starts uninitialised, so it is blanked before the labels go in; the layout
        // test relies on unused cells being blanks.
        for (auto& row : cells_) row.fill(' ');
        Put(5, 4, "Active Directory:");
        Put(5, 5, "Active Input File:");
        Put(5, 6, "Active Output File:");
        Put(5, 8, "Source Listing:");
        Put(44, 8, "Cross Reference:");
        // The first left text belongs to the field that shows no value. Put at column 5, its colon
        // falls in column 20 and its "---" in columns 28 to 30.
        const char* left[] = {"---------------:       ---", "Reserve Words:", "Identifiers:", "Line Numbers:",
                              "Lexical Levels:", "Block Levels:", "Block Diagramming:", "Auto Commenting:",
                              "Active Procedures:", "Header Markers:", "Header:", "Page Numbering:",
                              "Read Include Files:"};
        const char* right[] = {"Detail Level:", "Labels:", "Constants:", "Types:", "Variables:", "Procs/Funcs:",
                               "Scan Conditionals:", "Proc Table List:", "Code Analysis:", "Undeclared Idents:",
                               "Header:", "Page Numbering:", "Read Include Files:"};
        for (int i = 0; i < 13; ++i) {
            Put(5, 10 + i, left[i]);
            Put(44, 10 + i, right[i]);
        }
        for (int row = 1; row <= FormRows; ++row) {
            cells_[row - 1][0] = '|';
            cells_[row - 1][78] = '|';
            if (row >= 7 && row <= 23) cells_[row - 1][38] = '|';
        }
    }
    // Positions count from 1 and are not checked: a column or row of 0 would index outside the
    // array.
    char& At(int column, int row) { return cells_[row - 1][column - 1]; }
    void Put(int column, int row, std::string_view text) {
        for (char c : text) At(column++, row) = c;
    }

private:
    std::array<std::array<char, FormColumns>, FormRows> cells_;
};

// Top fields have a row to themselves and may use the full width; Left and Right fields share
// their rows, on either side of the divider.
struct FormField {
    int row;
    int width;  // columns the value takes on the form
    enum Side { Top, Left, Right } side;
};

// Rows and value widths of the 38 fields as the form shows them.
constexpr FormField Fields[MainFormFieldCount] = {
    {4, 40, FormField::Top},    {5, 40, FormField::Top},    {6, 40, FormField::Top},
    {8, 10, FormField::Left},   {10, 0, FormField::Left},   {11, 5, FormField::Left},
    {11, 7, FormField::Left},   {12, 5, FormField::Left},   {13, 10, FormField::Left},
    {14, 3, FormField::Left},   {15, 3, FormField::Left},   {16, 7, FormField::Left},
    {17, 3, FormField::Left},   {18, 3, FormField::Left},   {18, 3, FormField::Left},
    {19, 3, FormField::Left},   {20, 3, FormField::Left},   {21, 3, FormField::Left},
    {22, 4, FormField::Left},   {8, 13, FormField::Right},  {10, 1, FormField::Right},
    {11, 6, FormField::Right},  {11, 6, FormField::Right},  {12, 6, FormField::Right},
    {12, 6, FormField::Right},  {13, 6, FormField::Right},  {13, 6, FormField::Right},
    {14, 6, FormField::Right},  {14, 6, FormField::Right},  {15, 6, FormField::Right},
    {15, 6, FormField::Right},  {16, 3, FormField::Right},  {17, 3, FormField::Right},
    {18, 3, FormField::Right},  {19, 3, FormField::Right},  {20, 3, FormField::Right},
    {21, 3, FormField::Right},  {22, 4, FormField::Right},
};

TEST(DefaultParamBlock, EveryValueStandsRightAfterItsLabel) {
    const ParamBlock p = DefaultParamBlock();
    MainForm form;
    for (std::size_t n = 0; n < MainFormFieldCount; ++n) {
        const FormField& f = Fields[n];
        int column = p.fieldColumn[n];
        ASSERT_EQ(p.fieldRow[n], f.row) << "field " << n;
        if (n == field::codeFormatting) {
            // shows no value; its place is the row's "---" marker
            EXPECT_EQ(column, 28);
            continue;
        }
        // The limits are inclusive and lie just inside the frame (columns 1 and 79) and the
        // divider (39): 2 to 38, 40 to 78, or 2 to 78 for a top field. A value starts at least one
        // column further in, because the cell to its left must be a blank.
        int first = f.side == FormField::Right ? 40 : 2;
        int last = f.side == FormField::Left ? 38 : 78;
        ASSERT_GE(column, first + 1) << "field " << n;
        ASSERT_LE(column + f.width - 1, last) << "field " << n << " leaves its half of the form";
        // Nothing else stands where the value goes, and one blank separates it from
        // what is to its left: its label's colon, or the value before it on the row.
        for (int c = column; c < column + f.width; ++c) {
            ASSERT_EQ(form.At(c, f.row), ' ') << "field " << n << " overwrites column " << c;
            // Marking the cells as taken lets later fields on the row see them. In row 11 the
            // 7-wide value comes after the 5-wide one and may follow a "v" instead of a colon; an
            // overlap is caught by the blank check.
            form.At(c, f.row) = 'v';
        }
        ASSERT_EQ(form.At(column - 1, f.row), ' ') << "field " << n;
        // Walks left over blanks to the nearest text. The stop at first keeps the search out of
        // the other half; ending there on a blank means that the value has no label.
        int c = column - 1;
        while (c > first && form.At(c, f.row) == ' ') --c;
        EXPECT_TRUE(form.At(c, f.row) == ':' || form.At(c, f.row) == 'v')
            << "field " << n << " does not follow a label";
    }
}

TEST(DefaultParamBlock, ArrowsReachEveryFieldFromEveryField) {
    const ParamBlock p = DefaultParamBlock();
    const std::uint8_t* tables[] = {p.navUp, p.navDown, p.navLeft, p.navRight};
    for (std::size_t start = 0; start < MainFormFieldCount; ++start) {
        // Breadth-first search along the arrows from one field. A field is marked when it is
        // queued, so it enters the queue once and loops such as Right then Left come to an end.
        std::array<bool, MainFormFieldCount> seen{};
        std::queue<std::size_t> next;
        next.push(start);
        seen[start] = true;
        while (!next.empty()) {
            std::size_t n = next.front();
            next.pop();
            for (const std::uint8_t* t : tables) {
                // Has to come before the target is used as an index into seen.
                ASSERT_LT(t[n], MainFormFieldCount) << "from field " << n;
                if (!seen[t[n]]) {
                    seen[t[n]] = true;
                    next.push(t[n]);
                }
            }
        }
        for (std::size_t n = 0; n < MainFormFieldCount; ++n)
            EXPECT_TRUE(seen[n]) << "field " << n << " cannot be reached from field " << start;
    }
    for (std::size_t n = MainFormFieldCount; n < FieldCount; ++n) {
        for (const std::uint8_t* t : tables) EXPECT_EQ(t[n], 0) << "entry " << n;
        EXPECT_EQ(p.fieldColumn[n], 0);
        EXPECT_EQ(p.fieldRow[n], 0);
    }
}

TEST(DefaultParamBlock, UpAndDownRunThroughTheColumnsLeftAndRightAlongTheRows) {
    const ParamBlock p = DefaultParamBlock();
    auto side = [](std::size_t n) { return Fields[n].side; };
    for (std::size_t n = 0; n < MainFormFieldCount; ++n) {
        std::size_t down = p.navDown[n], up = p.navUp[n];
        EXPECT_NE(down, n) << "Down stays on field " << n;
        EXPECT_NE(up, n) << "Up stays on field " << n;
        // A move to activeDirectory is the wrap and is exempt. Other Downs lead to a higher row
        // number, so repeated Downs cannot circle inside a column and must come to the wrap. A top
        // field may lead into either half.
        if (down != field::activeDirectory) {
            EXPECT_GT(Fields[down].row, Fields[n].row) << "Down from " << n;
            EXPECT_TRUE(side(down) == side(n) || side(n) == FormField::Top) << "Down from " << n;
        }
        if (n != field::activeDirectory) {
            EXPECT_LT(Fields[up].row, Fields[n].row) << "Up from " << n;
            EXPECT_TRUE(side(up) == side(n) || side(up) == FormField::Top) << "Up from " << n;
        }
        EXPECT_EQ(Fields[p.navLeft[n]].row, Fields[n].row) << "Left from " << n;
        EXPECT_EQ(Fields[p.navRight[n]].row, Fields[n].row) << "Right from " << n;
        // As Left always returns to the start, no two fields can share the same Right target.
        EXPECT_EQ(p.navLeft[p.navRight[n]], n) << "Left undoes Right from " << n;
        // A top field is alone in its row, so Left has nowhere to go; the other rows hold at least
        // two fields, so Right must move.
        if (side(n) == FormField::Top) {
            EXPECT_EQ(p.navLeft[n], n);
        } else {
            EXPECT_NE(p.navRight[n], n) << "Right stays on field " << n;
        }
    }
    // Down ends each column at its foot and wraps to the top; Up from the top reaches
    // the left column's foot.
    EXPECT_EQ(p.navDown[field::sourceIncludeFiles], field::activeDirectory);
    EXPECT_EQ(p.navDown[field::xrefIncludeFiles], field::activeDirectory);
    EXPECT_EQ(p.navUp[field::activeDirectory], field::sourceIncludeFiles);
    EXPECT_EQ(p.navUp[field::crossReference], field::outputFile);
    EXPECT_EQ(p.navRight[field::sourceListing], field::crossReference);
}

TEST(DefaultParamBlock, HeadersHoldTheirFieldsInPlaceholderLetters) {
    const ParamBlock p = DefaultParamBlock();
    struct Header {
        std::uint8_t count;
        const HeaderLine* lines;
        HeaderMark marks[4];
    };
    const Header headers[] = {
        {p.sourceHeaderLineCount, p.sourceHeaderLines,
         {p.sourceHeaderFileMark, p.sourceHeaderPageMark, p.sourceHeaderDateMark, p.sourceHeaderTimeMark}},
        {p.xrefHeaderLineCount, p.xrefHeaderLines,
         {p.xrefHeaderFileMark, p.xrefHeaderPageMark, p.xrefHeaderDateMark, p.xrefHeaderTimeMark}},
    };
    const char letters[] = {'F', 'P', 'D', 'T'};
    const int widths[] = {12, 3, 12, 11};
    for (const Header& h : headers) {
        ASSERT_GE(h.count, 1);
        for (int k = 0; k < 4; ++k) {
            const HeaderMark m = h.marks[k];
            ASSERT_GE(m.line, 1);
            ASSERT_LE(m.line, h.count) << "mark " << letters[k] << " lies on a line that is not printed";
            std::string_view line = h.lines[m.line - 1].view();
            ASSERT_EQ(line.size(), HeaderLine::Capacity);
            // These bounds leave a character on both sides for the neighbour checks, which prove
            // that the run of letters is no longer than the field. For column 10 and width 3 the
            // letters stand at indexes 9 to 11, the neighbours at 8 and 12.
            ASSERT_GE(m.column, 2);
            ASSERT_LE(m.column + widths[k] - 1, 74);
            EXPECT_EQ(line.substr(m.column - 1, widths[k]), std::string(widths[k], letters[k]));
            EXPECT_NE(line[m.column - 2], letters[k]);
            EXPECT_NE(line[m.column - 1 + widths[k]], letters[k]);
        }
    }
}

TEST(DefaultParamBlock, EveryFieldHoldsAValueTheDriverKeeps) {
    const ParamBlock p = DefaultParamBlock();
    EXPECT_EQ(p.recordKey.view(), "SYSTEM");
    for (const FieldInfo& f : FieldTable()) {
        const std::uint8_t* at = RecordBytes(p) + f.offset;
        // A text is judged by its first byte and a mark by two upper limits, so 0 passes for both
        // here; the remaining kinds are held to a lower and an upper limit.
        switch (f.kind) {
            case FieldKind::Text: EXPECT_LE(at[0], f.maxValue) << f.name; break;
            case FieldKind::Mark:
                EXPECT_LE(at[0], 75) << f.name;
                EXPECT_LE(at[1], 5) << f.name;
                break;
            default: {
                // One byte is read unsigned, so FF is 255. Two bytes are joined low byte first and
                // taken as signed: 2C 01 is 44 + 256 = 300, and FF FF is -1.
                int v = f.width == 1 ? at[0] : static_cast<std::int16_t>(at[0] | (at[1] << 8));
                EXPECT_GE(v, f.minValue) << f.name;
                EXPECT_LE(v, f.maxValue) << f.name;
            }
        }
    }
}

}  // namespace
}  // namespace kaldo
