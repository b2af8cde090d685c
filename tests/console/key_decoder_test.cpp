/*
 * Feeds terminal byte sequences to the key decoder and checks the PC key bytes that come out.
 * DecodeKey looks at the front of its input and returns a key with the number of bytes it used.
 * Using 0 bytes means that more input is needed, which is allowed only while the input is not
 * final. Most cases go through DecodeAll, which repeats the call until the input is gone, while
 * the tests of waiting and of limits call DecodeKey directly.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace kaldo {
namespace {

// Decodes a whole input as a terminal would, the bytes all arrived and the Esc wait
// over: every PC key byte in order.
std::vector<int> DecodeAll(std::string_view in, bool utf8 = true) {
    std::vector<int> out;
    while (!in.empty()) {
        DecodedKey d = DecodeKey(in, true, utf8);
        // Nothing would be removed from the input, so the loop would never end. Final input must
        // always make progress.
        if (d.consumed == 0) {
            ADD_FAILURE() << "final decode consumed nothing";
            break;
        }
        // The count is 0 for ignored sequences, which add no key although their bytes are still
        // removed below.
        for (int i = 0; i < d.key.count; ++i) out.push_back(d.key.bytes[i]);
        in.remove_prefix(d.consumed);
    }
    return out;
}

// An extended key is two bytes: a 0 and then its code.
std::vector<int> X(int code) { return {0, code}; }

// One input and the key bytes expected from it; an empty pc means the input is swallowed without
// giving a key.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> pc;
};

TEST(KeyDecoder, TerminalSequencesGivePcCodes) {
    // Some literals are split, as in "\x1b" "c", because a hex escape takes in every hex digit
    // that follows and would swallow the c. In sequences with a second number, 2 stands for Shift,
    // 3 for Alt and 5 for Ctrl, so ESC [ 1 ; 5 D is Ctrl-Left. An Esc directly before a key also
    // means Alt, but before Enter or another lone Esc it stays a key of its own.
    const KeyCase cases[] = {
        {"letter", "a", {'a'}},
        {"Enter CR", "\r", {Key::Enter}},
        {"Enter LF", "\n", {Key::Enter}},
        {"Backspace DEL", "\x7f", {Key::Backspace}},
        {"Backspace ^H", "\b", {Key::Backspace}},
        {"Tab", "\t", {Key::Tab}},
        {"Ctrl-K", "\x0b", {11}},
        {"lone Esc", "\x1b", {Key::Esc}},
        {"Up", "\x1b[A", X(Key::Up)},
        {"Down", "\x1b[B", X(Key::Down)},
        {"Right", "\x1b[C", X(Key::Right)},
        {"Left", "\x1b[D", X(Key::Left)},
        {"Up application mode", "\x1bOA", X(Key::Up)},
        {"Home xterm", "\x1b[H", X(Key::Home)},
        {"End xterm", "\x1b[F", X(Key::End)},
        {"Home SS3", "\x1bOH", X(Key::Home)},
        {"End SS3", "\x1bOF", X(Key::End)},
        {"Home as Find (tmux, Linux console)", "\x1b[1~", X(Key::Home)},
        {"End as Select (tmux, Linux console)", "\x1b[4~", X(Key::End)},
        {"Home rxvt", "\x1b[7~", X(Key::Home)},
        {"End rxvt", "\x1b[8~", X(Key::End)},
        {"Ins", "\x1b[2~", X(Key::Ins)},
        {"Del", "\x1b[3~", X(Key::Del)},
        {"PgUp", "\x1b[5~", X(Key::PgUp)},
        {"PgDn", "\x1b[6~", X(Key::PgDn)},
        {"F1 xterm", "\x1bOP", X(Key::F1)},
        {"F4 xterm", "\x1bOS", X(Key::F4)},
        {"F1 vt220", "\x1b[11~", X(Key::F1)},
        {"F1 Linux console", "\x1b[[A", X(Key::F1)},
        {"F5 Linux console", "\x1b[[E", X(Key::F5)},
        {"F5", "\x1b[15~", X(Key::F5)},
        {"F6", "\x1b[17~", X(Key::F6)},
        {"F9", "\x1b[20~", X(Key::F9)},
        {"F10", "\x1b[21~", X(Key::F10)},
        {"Ctrl-Left", "\x1b[1;5D", X(Key::CtrlLeft)},
        {"Ctrl-Right", "\x1b[1;5C", X(Key::CtrlRight)},
        {"Ctrl-Left rxvt", "\x1bOd", X(Key::CtrlLeft)},
        {"Ctrl-Right rxvt", "\x1bOc", X(Key::CtrlRight)},
        {"Shift-Left is Left", "\x1b[1;2D", X(Key::Left)},
        {"Alt-C", "\x1b" "c", X(Key::AltC)},
        {"Alt-Shift-C", "\x1b" "C", X(Key::AltC)},
        {"Alt-X", "\x1bx", X(45)},
        {"Alt-1", "\x1b" "1", X(120)},
        {"Alt-F9 xterm", "\x1b[20;3~", X(Key::AltF9)},
        {"Alt-F9 as Esc prefix", "\x1b\x1b[20~", X(Key::AltF9)},
        {"Alt-F1 xterm", "\x1b[1;3P", X(104)},
        {"Ctrl-F1", "\x1b[1;5P", X(94)},
        {"Shift-F1", "\x1b[1;2P", X(84)},
        {"F12 is the alternative scan key", "\x1b[24~", X(Key::AltF9)},
        {"F11", "\x1b[23~", X(133)},
        {"Shift-Tab", "\x1b[Z", X(15)},
        {"keypad Enter", "\x1bOM", {Key::Enter}},
        {"UTF-8 e acute", "\xc3\xa9", {130}},
        {"UTF-8 pound", "\xc2\xa3", {156}},
        {"UTF-8 not in the code page", "\xe2\x82\xac", {}},
        {"Ctrl-Space gives no 0 byte", std::string(1, '\0'), {}},
        {"focus report ignored", "\x1b[I", {}},
        {"unknown sequence ignored", "\x1b[99~", {}},
        {"private sequence ignored", "\x1b[?1;2c", {}},
        {"Esc then Enter", "\x1b\r", {Key::Esc, Key::Enter}},
        {"Esc Esc", "\x1b\x1b", {Key::Esc, Key::Esc}},
        {"Alt-O alone", "\x1bO", X(24)},
        {"keys in a row", "ab\x1b[A\r", {'a', 'b', 0, Key::Up, Key::Enter}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.pc) << c.name;
}

TEST(KeyDecoder, IncompleteSequencesWaitUnlessFinal) {
    // Each of these could still grow into a longer sequence; even a lone Esc may be the start of
    // an arrow key. The last one is the first byte of a two-byte UTF-8 character.
    const std::string prefixes[] = {"\x1b", "\x1b[", "\x1b[2", "\x1b[20;", "\x1b[20;3", "\x1bO", "\x1b\x1b",
                                    "\x1b\x1b[20", "\xc3"};
    for (const std::string& p : prefixes) EXPECT_EQ(DecodeKey(p, false).consumed, 0u) << p.substr(1);
    // A whole sequence does not wait, whatever follows.
    DecodedKey d = DecodeKey("\x1b[A\x1b", false);
    // Three of the four bytes are used. The second Esc stays in the input for the next call.
    EXPECT_EQ(d.consumed, 3u);
    EXPECT_EQ(d.key.code(), Key::Up);
    // Final: a lone Esc is Esc, and a cut-off sequence gives Esc and then its bytes.
    EXPECT_EQ(DecodeAll("\x1b[2"), (std::vector<int>{Key::Esc, '[', '2'}));
}

TEST(KeyDecoder, RunawaySequenceIsDroppedAtItsLimit) {
    // A hundred digits with no closing byte look like an unfinished sequence however many arrive.
    std::string junk = "\x1b[" + std::string(100, '1');
    DecodedKey d = DecodeKey(junk, false);
    // Without a limit the decoder would go on asking for more and block every later key. It has to
    // use up some bytes, at most 32, and give no key for them.
    EXPECT_GT(d.consumed, 0u);
    EXPECT_LE(d.consumed, 32u);
    EXPECT_EQ(d.key.count, 0);
}

TEST(KeyDecoder, EightBitBytesPassWithoutUtf8) {
    // The value must come out as 233 and not as a negative number, which a signed char would give.
    EXPECT_EQ(DecodeAll("\xe9", false), std::vector<int>{0xe9});
    EXPECT_EQ(DecodeAll("\xe9", true), std::vector<int>{});  // a broken UTF-8 start is dropped
}

TEST(KeyDecoder, AltScanCodes) {
    // Codes follow the rows of the keyboard and not the alphabet, so q is 16 and a is 30. The
    // digit 0 comes after 9, hence 129 after 128. A character with no code gives 0.
    const std::pair<char, int> cases[] = {{'q', 16}, {'a', 30}, {'z', 44}, {'m', 50}, {'0', 129}, {'9', 128}, {'#', 0}};
    for (auto [c, code] : cases) EXPECT_EQ(AltScanCode(c), code) << c;
}

}  // namespace
}  // namespace kaldo
