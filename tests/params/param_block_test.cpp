#include "params/param_block.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

TEST(ParamBlock, TwoByteIntegersAreLittleEndian) {
    ParamBlock p{};
    p.printerColumnWidth = 248;
    p.linesPerPage = 255;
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
}

}  // namespace
}  // namespace kaldo
