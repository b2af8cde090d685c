#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::AttrAt;
using test::HeadlessConsole;
using test::ScreenRow;
using test::ScreenText;

TEST(Screen, WritesInCurrentColoursAndAdvances) {
    HeadlessConsole h;
    TextColor(h.con, 14);
    TextBackground(h.con, 1);
    WriteAt(h.con, 3, 2, "Hi");
    EXPECT_EQ(ScreenText(h.con, 3, 2, 2), "Hi");
    EXPECT_EQ(AttrAt(h.con, 4, 2), 0x1E);
    EXPECT_EQ(WhereX(h.con), 5);
    EXPECT_EQ(WhereY(h.con), 2);
}

}  // namespace
}  // namespace kaldo
