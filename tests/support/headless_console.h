// Test helpers for anything that draws on the console: a Console wired to a headless
// display and a scripted keyboard, and readers for the cells of its screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/headless.h"

namespace kaldo::test {

// Owns a Console whose display and keys are headless, and the ParamBlock its window
// stack was set up from (main colours 7 on 0; change params and call
// InitWindows(con, params) for others). Not copyable or movable: the Console points at
// its members.
struct HeadlessConsole {
    explicit HeadlessConsole(std::string keys = {}, int fallbackKey = 'Y', bool pollSeesKeys = true,
                             bool colours = true);
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;

    HeadlessDisplay display;
    ScriptedKeys keys;
    ParamBlock params{};
    Console con;
};

// The 80 characters of a screen row (1-based), as code page 437 bytes.
std::string ScreenRow(const Console& con, int row);
// length characters of a row from col on (1-based), cut at the right edge.
std::string ScreenText(const Console& con, int col, int row, int length);
std::uint8_t AttrAt(const Console& con, int col, int row);
// The whole screen as 25 lines of 80 characters, each ended by "\n", in UTF-8 (line
// drawing shows as box characters), for whole-screen comparisons.
std::string DumpScreen(const Console& con);
// Code page 437 text from UTF-8 written in a test (characters outside it become "?"), so
// expectations can be written with box characters: Cp437FromUtf8("╔═╗") == "\xC9\xCD\xBB".
std::string Cp437FromUtf8(std::string_view utf8);

}  // namespace kaldo::test
