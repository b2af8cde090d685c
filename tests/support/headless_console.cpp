/*
 * Sets up a Console on a headless display with scripted keys, and reads its screen back as text or
 * attributes. The readers take cells from con.Video, counting columns and rows from 1, and leave
 * the console unchanged.
 */
#include "tests/support/headless_console.h"

#include <utility>

#include "console/cp437.h"

namespace kaldo::test {

HeadlessConsole::HeadlessConsole(std::string keyScript, int fallbackKey, bool pollSeesKeys, bool colours)
    : display(colours), keys(std::move(keyScript), fallbackKey, pollSeesKeys) {
    // Order matters: the devices are attached before DetectVideo receives con, and the colours are
    // set before InitWindows receives params.
    con.display = &display;
    con.keys = &keys;
    DetectVideo(con);
    params.mainForeground = 7;
    params.mainBackground = 0;
    InitWindows(con, params);
}

std::string ScreenRow(const Console& con, int row) { return ScreenText(con, 1, row, ScreenWidth); }

std::string ScreenText(const Console& con, int col, int row, int length) {
    std::string out;
    // A start outside the screen gives an empty string, while a length past the right edge is cut:
    // column 78 with length 10 gives 3 characters.
    if (row < 1 || row > ScreenHeight || col < 1) return out;
    for (int c = col; c < col + length && c <= ScreenWidth; ++c) out.push_back(static_cast<char>(con.Video.at(c, row).ch));
    return out;
}

std::uint8_t AttrAt(const Console& con, int col, int row) { return con.Video.at(col, row).attr; }

std::string DumpScreen(const Console& con) {
    std::string out;
    // Box characters take three bytes each in UTF-8, and each row adds one LF.
    out.reserve(ScreenHeight * (ScreenWidth * 3 + 1));
    for (int row = 1; row <= ScreenHeight; ++row) {
        for (int col = 1; col <= ScreenWidth; ++col) AppendUtf8(out, Cp437ToUnicode(con.Video.at(col, row).ch));
        out.push_back('\n');
    }
    return out;
}

std::string Cp437FromUtf8(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        char32_t u = b;
        std::size_t n = 1;
        // The lead byte tells the sequence length: for E2 95 94, u starts as 2, n is 3, and the
        // loop below builds 0x2554.
        if (b >= 0xF0) u = b & 0x07, n = 4;
        else if (b >= 0xE0) u = b & 0x0F, n = 3;
        else if (b >= 0xC0) u = b & 0x1F, n = 2;
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        // ASCII bypasses the table, so an LF stays an LF.
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        char found = '?';
        for (int c = 1; c < 256; ++c)
            if (Cp437Table[c] == u) found = static_cast<char>(c);
        out.push_back(found);
    }
    return out;
}

}  // namespace kaldo::test
