/*
 * Pins down the parameter record: the byte order of its integers, the rules of its counted
 * strings, and that nothing is lost when it is edited, written and read back. The PStr tests use
 * small strings of their own and often fill the storage with junk first, so code that looks past
 * the length gives itself away. The last two tests pass a record through ApplySetting,
 * WriteNewDatabase and ReadDatabase and compare whole records byte by byte. FillReserved and
 * ExpectReservedKept rely on the same ranges and the same pattern, so they must change together.
 */
#include "params/param_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "params/defaults.h"
#include "params/field_table.h"
#include "console/param_db.h"
#include "tests/params/temp_dir.h"

namespace kaldo {
namespace {

TEST(ParamBlock, TwoByteIntegersAreLittleEndian) {
    ParamBlock p{};
    p.printerColumnWidth = 248;
    p.linesPerPage = 255;
    // 248 is 0x00F8, so its low byte comes first at 1564 and a zero follows; -2 below is 0xFFFE,
    // stored as FE then FF.
    EXPECT_EQ(RecordBytes(p)[1564], 248);
    EXPECT_EQ(RecordBytes(p)[1565], 0);
    EXPECT_EQ(static_cast<int>(p.printerColumnWidth), 248);
    p.mainForeground = -2;
    EXPECT_EQ(RecordBytes(p)[758], 0xFE);
    EXPECT_EQ(RecordBytes(p)[759], 0xFF);
    EXPECT_EQ(static_cast<int>(p.mainForeground), -2);
}

TEST(PStr, AssignmentTruncatesAndDamagedLengthIsClamped) {
    PStr<3> e{};
    e = "PASCAL";
    EXPECT_EQ(e.view(), "PAS");
    e.len = 200;  // a damaged length byte
    EXPECT_EQ(e.size(), 3u);
    EXPECT_FALSE(e.push_back('X'));

    // A part of its own text assigned or appended.
    PStr<8> own = MakePStr<8>("ABCDEF");
    // The source is part of the destination, so assign must cope with overlap while it moves CDEF
    // down two places. The append then reads the text it is extending, and 4 + 4 fills all 8.
    own.assign(own.view().substr(2));
    EXPECT_EQ(own.view(), "CDEF");
    own.append(own.view());
    EXPECT_EQ(own.view(), "CDEFCDEF");
}

TEST(PStr, PrependKeepsWhatFitsFromTheFront) {
    struct Case {
        std::string_view text, front, expected;
    };
    // The front gets its room first and the old text what remains: of 5 places, 12 takes two, so
    // abcd keeps abc.
    const Case cases[] = {
        {"ab", "12", "12ab"},
        {"abcd", "12", "12abc"},   // the text's end is dropped
        {"", "123", "123"},
        {"abc", "", "abc"},
        {"ab", "123456", "12345"},  // the front alone fills it
    };
    for (const Case& c : cases) {
        PStr<5> p = MakePStr<5>(c.text);
        p.prepend(c.front);
        EXPECT_EQ(p.view(), c.expected) << c.front << " before " << c.text;
    }
}

// At every length up to the capacity: equal texts match whatever lies past them, a text
// differing in any one character or in its length does not, and a damaged length byte
// compares as the capacity.
TEST(PStr, SameTextComparesOnlyTheTexts) {
    const std::string full = "ABCDEFGHIJKLMNOPQRST";
    for (std::size_t n = 0; n <= 20; ++n) {
        PStr<20> a{}, b{};
        std::memset(a.s, 'x', sizeof a.s);
        std::memset(b.s, 'y', sizeof b.s);
        a.assign(std::string_view(full).substr(0, n));
        b.assign(std::string_view(full).substr(0, n));
        EXPECT_TRUE(SameText(a, b)) << n;
        for (std::size_t i = 0; i < n; ++i) {
            PStr<20> c = b;
            c.s[i] = 'a';
            EXPECT_FALSE(SameText(a, c)) << n << " differing at " << i;
            EXPECT_FALSE(SameText(c, a)) << n << " differing at " << i;
        }
        if (n < 20) {
            PStr<20> longer = b;
            longer.push_back('y');  // what lay past b's text, now part of it
            EXPECT_FALSE(SameText(a, longer)) << n;
        }
    }
    PStr<20> damaged{}, whole{};
    damaged.assign(full);
    whole.assign(full);
    damaged.len = 200;
    EXPECT_TRUE(SameText(damaged, whole));
}

// Blanks up to a width, never past the capacity, never cutting the text.
TEST(PStr, PadToAddsBlanksUpToTheWidthThatFits) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* padded;
    };
    for (const Case c : {Case{"ab", 5, "ab   "}, Case{"ab", 2, "ab"}, Case{"abcd", 2, "abcd"}, Case{"", 3, "   "},
                         Case{"abc", 9, "abc     "}, Case{"", 0, ""}}) {
        PStr<8> t{};
        // With x in the storage, blanks show up only if padTo writes them; width 9 stops at the
        // capacity of 8, five blanks after abc.
        std::memset(t.s, 'x', sizeof t.s);
        t.assign(c.text);
        t.padTo(c.width);
        EXPECT_EQ(t.view(), c.padded) << '"' << c.text << "\" to " << c.width;
    }
}

// Every pair of texts of every length, differing at every place, with different storage
// past the texts and bytes below and above any letter: ordered as string_view orders them.
TEST(PStr, LessTextOrdersAsStringsDo) {
    const std::string base = "ABCDEFGHIJKLMNOPQRST";
    std::vector<std::string> texts;
    for (std::size_t n = 0; n <= 20; ++n) {
        const std::string t = base.substr(0, n);
        texts.push_back(t);
        for (std::size_t i = 0; i < n; ++i)
            for (char c : {'\0', '0', 'B', 'Z', '_', '\x7f', '\xe9'}) {
                std::string d = t;
                d[i] = c;
                texts.push_back(d);
            }
    }
    for (const std::string& x : texts) {
        PStr<20> a{};
        std::memset(a.s, 'x', sizeof a.s);
        a.assign(x);
        for (const std::string& y : texts) {
            PStr<20> b{};
            // Zeros past the text make b hard to tell from the texts holding a '\0': y = A and x =
            // A\0 have the same two leading bytes, and only the length puts y first.
            std::memset(b.s, '\0', sizeof b.s);
            b.assign(y);
            // string_view compares bytes as unsigned, so 0xE9 must sort above every letter even
            // where char is signed. ASSERT stops at the first wrong pair of the 1491 x 1491 tried.
            ASSERT_EQ(LessText(a, b), std::string_view(x) < std::string_view(y)) << '"' << x << "\" vs \"" << y << '"';
        }
    }
}

struct ByteRange {
    std::size_t first, last;
};
constexpr ByteRange ReservedRanges[] = {{0, 40}, {247, 247}, {753, 757}, {777, 781}};

void FillReserved(ParamBlock& p) {
    for (ByteRange r : ReservedRanges)
        for (std::size_t i = r.first; i <= r.last; ++i) RecordBytes(p)[i] = static_cast<std::uint8_t>(0xA5 ^ i);
}

void ExpectReservedKept(const ParamBlock& p) {
    for (ByteRange r : ReservedRanges)
        for (std::size_t i = r.first; i <= r.last; ++i)
            EXPECT_EQ(RecordBytes(p)[i], static_cast<std::uint8_t>(0xA5 ^ i)) << "reserved byte " << i;
}

// A value the field accepts that differs from the defaults: the top of its range, or
// a text filling its capacity.
std::string TopSetting(const FieldInfo& f) {
    std::string value;
    // maxValue is a length for Text, so a 40-character field gets forty Q's, and the largest
    // number for the default kinds; a Mark takes column and line together.
    switch (f.kind) {
        case FieldKind::Text: value.assign(static_cast<std::size_t>(f.maxValue), 'Q'); break;
        case FieldKind::Mark: value = "75,5"; break;
        default: value = std::to_string(f.maxValue); break;
    }
    return std::string(f.name) + "=" + value;
}

TEST(ParamBlock, ReservedBytesSurviveReadEveryEditAndWrite) {
    test::TempDir dir;
    std::string db = dir.File("KALDO.DB");
    ParamBlock original = DefaultParamBlock();
    FillReserved(original);
    std::string error;
    ASSERT_TRUE(WriteNewDatabase(db, original, false, error)) << error;

    DbReadResult read = ReadDatabase(db);
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_EQ(read.records.size(), 1u);
    ParamBlock edited = read.records[0];
    ExpectReservedKept(edited);
    for (const FieldInfo& f : FieldTable()) ASSERT_TRUE(ApplySetting(edited, TopSetting(f), error)) << error;
    ExpectReservedKept(edited);
    // These prove that the edits took hold, since reserved bytes would also survive if nothing had
    // been changed.
    EXPECT_EQ(edited.detailLevel, 3);
    EXPECT_EQ(static_cast<int>(edited.printerColumnWidth), 248);
    EXPECT_EQ(edited.dosPath.size(), 40u);

    ASSERT_TRUE(WriteNewDatabase(db, edited, true, error)) << error;
    DbReadResult again = ReadDatabase(db);
    ASSERT_TRUE(again.ok) << again.message;
    ASSERT_EQ(again.records.size(), 1u);
    ExpectReservedKept(again.records[0]);
    EXPECT_EQ(std::memcmp(&again.records[0], &edited, ParamBlockSize), 0);
}

TEST(ParamBlock, HeaderLinesAndMarksSurviveWithoutHeaderLines) {
    test::TempDir dir;
    std::string db = dir.File("KALDO.DB");
    ParamBlock p = DefaultParamBlock();
    std::string error;
    ASSERT_TRUE(ApplySetting(p, "sourceHeaderLines.3=third line", error)) << error;
    ASSERT_TRUE(ApplySetting(p, "xrefHeaderLines.5=fifth", error)) << error;
    ASSERT_TRUE(ApplySetting(p, "sourceHeaderDateMark=40,3", error)) << error;
    ASSERT_TRUE(ApplySetting(p, "sourceHeaderLineCount=0", error)) << error;
    ASSERT_TRUE(ApplySetting(p, "xrefHeaderLineCount=0", error)) << error;
    ParamBlock expected = p;

    ASSERT_TRUE(WriteNewDatabase(db, p, false, error)) << error;
    DbReadResult read = ReadDatabase(db);
    ASSERT_TRUE(read.ok) << read.message;
    const ParamBlock& r = read.records[0];
    EXPECT_EQ(r.sourceHeaderLineCount, 0);
    EXPECT_EQ(r.sourceHeaderLines[0].view(), expected.sourceHeaderLines[0].view());
    // Checked against literals because expected was copied after the counts went to zero and would
    // share any text lost then.
    EXPECT_EQ(r.sourceHeaderLines[2].view(), "third line");
    EXPECT_EQ(r.xrefHeaderLines[4].view(), "fifth");
    EXPECT_EQ(r.sourceHeaderDateMark.column, 40);
    EXPECT_EQ(r.sourceHeaderDateMark.line, 3);
    EXPECT_EQ(std::memcmp(&r, &expected, ParamBlockSize), 0);
}

}  // namespace
}  // namespace kaldo
