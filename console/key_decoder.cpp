/*
 * Turns terminal input bytes into PC keys: one byte for a plain key, a 0 and a scan code for an
 * extended one. DecodeKey sorts by the first byte, handing escape sequences to DecodeEscape and,
 * in UTF-8 mode, bytes from 128 up to DecodeUtf8. The result tells how many bytes were used; 0
 * means that more input is needed, while used bytes with an empty key are to be dropped. `final`
 * says that no more is coming, so a partial sequence is settled at once. Nothing is remembered
 * between calls, so unused bytes must be offered again.
 */
#include "console/key_decoder.h"

#include <array>

#include "console/console.h"
#include "console/cp437.h"

namespace kaldo {

namespace {

constexpr std::size_t MaxSequence = 32;  // longer escape sequences are junk

// Offsets from F1..F10 (59..68) for the shifted, control and Alt function keys.
constexpr int ShiftF = 84 - Key::F1, CtrlF = 94 - Key::F1, AltF = 104 - Key::F1;
static_assert(Key::F9 + AltF == Key::AltF9);
constexpr int F11 = 133;

constexpr PcKey Plain(int b) { return PcKey{1, {static_cast<std::uint8_t>(b), 0}}; }
constexpr PcKey Ext(int code) { return PcKey{2, {0, static_cast<std::uint8_t>(code)}}; }
constexpr PcKey None() { return PcKey{}; }

// Letters a..z to their Alt scan codes.
constexpr std::array<std::uint8_t, 26> AltLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
static_assert(AltLetters['c' - 'a'] == Key::AltC);

// xterm modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
struct Mods {
    bool shift, alt, ctrl;
};
// A missing parameter (0) and 1 both mean no modifiers; 5 gives 4, which is Ctrl alone.
Mods ModsOf(int param) {
    int m = param > 1 ? param - 1 : 0;
    return Mods{(m & 1) != 0, (m & 2) != 0, (m & 4) != 0};
}

// One modifier counts: Alt before Ctrl before Shift. Ctrl-F3 is 59 + 2 + 35 = 96. F11 and F12
// ignore modifiers.
PcKey FunctionKey(int n, Mods mods) {  // n = 1..12
    if (n == 12) return Ext(Key::AltF9);  // the alternative scan key
    if (n == 11) return Ext(F11);
    int code = Key::F1 + n - 1;
    if (mods.alt) return Ext(code + AltF);
    if (mods.ctrl) return Ext(code + CtrlF);
    if (mods.shift) return Ext(code + ShiftF);
    return Ext(code);
}

// Ctrl alone changes an arrow; with Shift or Alt it gives its plain code.
PcKey Arrow(char final, Mods mods) {
    switch (final) {
    case 'A': return Ext(mods.ctrl ? 141 : Key::Up);
    case 'B': return Ext(mods.ctrl ? 145 : Key::Down);
    case 'C': return Ext(mods.ctrl ? Key::CtrlRight : Key::Right);
    case 'D': return Ext(mods.ctrl ? Key::CtrlLeft : Key::Left);
    default: return None();
    }
}

// CSI sequences: ESC [ params final (params "p1;p2"; p2 the modifiers).
PcKey CsiKey(int p1, int p2, char final) {
    const Mods mods = ModsOf(p2);
    switch (final) {
    case 'A': case 'B': case 'C': case 'D': return Arrow(final, mods);
    case 'H': return Ext(Key::Home);
    case 'F': return Ext(Key::End);
    case 'Z': return Ext(15);  // Shift-Tab
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, mods);
    case '~':
        switch (p1) {
        case 1: case 7: return Ext(Key::Home);  // 1: Find, as tmux sends Home
        case 2: return Ext(Key::Ins);
        case 3: return Ext(Key::Del);
        case 4: case 8: return Ext(Key::End);   // 4: Select, as tmux sends End
        case 5: return Ext(Key::PgUp);
        case 6: return Ext(Key::PgDn);
        // The numbering skips 16 and 22, so each group subtracts a different amount: 15 is F5, 17
        // is F6, 23 is F11.
        case 11: case 12: case 13: case 14: case 15: return FunctionKey(p1 - 10, mods);
        case 17: case 18: case 19: case 20: case 21: return FunctionKey(p1 - 11, mods);
        case 23: case 24: return FunctionKey(p1 - 12, mods);
        default: return None();
        }
    default: return None();
    }
}

// SS3 sequences: ESC O final (xterm and rxvt application keys).
PcKey Ss3Key(char final, int mod) {
    const Mods mods = ModsOf(mod);
    switch (final) {
    case 'A': case 'B': case 'C': case 'D': return Arrow(final, mods);
    case 'a': return Ext(141);
    case 'b': return Ext(145);
    case 'c': return Ext(Key::CtrlRight);
    case 'd': return Ext(Key::CtrlLeft);
    case 'H': return Ext(Key::Home);
    case 'F': return Ext(Key::End);
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, mods);
    case 'M': return Plain(Key::Enter);
    default:
        // Application keypad: the string is indexed from 'j', so 'p' (index 6) gives '0' and 'y'
        // gives '9'.
        if (final >= 'j' && final <= 'y') return Plain("*+,-./0123456789"[final - 'j']);
        return None();
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ESC [ ... : returns consumed 0 while incomplete.
DecodedKey DecodeCsi(std::string_view in) {
    std::size_t i = 2;
    if (i < in.size() && in[i] == '[') {  // Linux console F1..F5: ESC [ [ A..E
        if (i + 1 >= in.size()) return {};
        char f = in[i + 1];
        return {i + 2, f >= 'A' && f <= 'E' ? FunctionKey(f - 'A' + 1, Mods{}) : None()};
    }
    int params[2] = {0, 0};
    int n = 0;
    bool any = false;
    for (; i < in.size(); ++i) {
        const char c = in[i];
        if (IsDigit(c)) {
            // Digits after the second ';' are skipped, and a value stops growing at 1000 or more,
            // so it cannot overflow.
            if (n < 2 && params[n] < 1000) params[n] = params[n] * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            ++n;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: not a key of ours
            n = 3;
        } else if (c >= 0x40 && c <= 0x7E) {
            // With n at 3 or above the sequence is still read to its final byte, so that none of
            // it is left over to appear as typed characters.
            if (n >= 3 || c == 'M' || c == 'I' || c == 'O') return {i + 1, None()};
            // With no digits at all the first parameter counts as 1, so ESC [ ~ is Home.
            return {i + 1, CsiKey(any || params[0] ? params[0] : 1, params[1], c)};
        } else {
            // The offending byte is not consumed: it may be the ESC of the next sequence, and the
            // next call decodes it.
            return {i, None()};  // broken sequence: drop what came before this byte
        }
        // Keeps a sequence without a final byte from holding up the input: its first 32 bytes are
        // dropped.
        if (i + 1 >= MaxSequence) return {i + 1, None()};
    }
    return {};
}

DecodedKey DecodeSs3(std::string_view in) {
    std::size_t i = 2;
    int mod = 0;
    // The modifier stands before the final letter: ESC O 5 P is Ctrl-F1.
    while (i < in.size() && (IsDigit(in[i]) || in[i] == ';')) {
        if (IsDigit(in[i]) && mod < 100) mod = mod * 10 + (in[i] - '0');
        ++i;
    }
    if (i >= in.size()) return {};
    return {i + 1, Ss3Key(in[i], mod)};
}

// Takes the character that followed Esc; one without an Alt code gives no key.
PcKey AltKey(char c) {
    if (int code = AltScanCode(c)) return Ext(code);
    if (c == '-') return Ext(130);
    if (c == '=') return Ext(131);
    return None();
}

DecodedKey DecodeEscape(std::string_view in, bool final, bool utf8) {
    // A lone Esc may be the key or the start of a sequence; `final` decides.
    if (in.size() == 1) return final ? DecodedKey{1, Plain(Key::Esc)} : DecodedKey{};
    const char second = in[1];
    DecodedKey d;
    if (second == '[') d = DecodeCsi(in);
    else if (second == 'O') d = DecodeSs3(in);
    else if (second == 27) {
        // Esc as Alt in front of a whole sequence: Alt-F9 and friends.
        if (in.size() >= 3 && (in[2] == '[' || in[2] == 'O')) {
            // The rest starts with ESC [ or ESC O, so this goes one level deep. ESC ESC [ 20 ~
            // gives F9 (67), moved by 45 to 112, with 6 bytes consumed. Codes outside F1..F10,
            // such as an already shifted function key, stay as they are.
            DecodedKey inner = DecodeEscape(in.substr(1), final, utf8);
            if (inner.consumed == 0) return final ? DecodedKey{1, Plain(Key::Esc)} : DecodedKey{};
            PcKey k = inner.key;
            if (k.extended() && k.bytes[1] >= Key::F1 && k.bytes[1] <= Key::F10)
                k.bytes[1] = static_cast<std::uint8_t>(k.bytes[1] + AltF);
            return {inner.consumed + 1, k};
        }
        // A third byte could still make this Esc in front of a sequence.
        if (in.size() == 2 && !final) return {};
        return {1, Plain(Key::Esc)};
    } else if (second > 32 && second < 127) {
        // Both bytes are used even when the character has no Alt code, so it does not come out as
        // typed text.
        return {2, AltKey(second)};
    } else {
        return {1, Plain(Key::Esc)};  // Esc, then a key of its own
    }
    if (d.consumed == 0) {
        if (!final) return {};
        // Only part of a sequence came: Esc, then Alt-O or "[" as typed.
        if (in.size() == 2) return {2, second == 'O' ? AltKey('o') : None()};
        // Esc alone is consumed; the rest, such as "[1", is decoded as plain keys by later calls.
        return {1, Plain(Key::Esc)};
    }
    return d;
}

// The lead byte gives the length, and its mask keeps the data bits: C3 A9 gives 3, then 3 << 6 |
// 29 hex = E9 hex.
DecodedKey DecodeUtf8(std::string_view in, bool final) {
    const auto b = static_cast<unsigned char>(in[0]);
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n == 1) return {1, None()};  // a stray continuation byte
    // A character cut short by the end of input is dropped whole.
    if (in.size() < n) return final ? DecodedKey{in.size(), None()} : DecodedKey{};
    char32_t u = b & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(in[k]);
        // Drops the bytes before the one that does not continue the character; that one is decoded
        // afresh.
        if ((c & 0xC0) != 0x80) return {k, None()};
        u = (u << 6) | (c & 0x3F);
    }
    const int cp = UnicodeToCp437(u);
    // Results below 32 give no key, so a character cannot pass for a control key.
    return {n, cp >= 32 ? Plain(cp) : None()};
}

}  // namespace

// Letters match in either case. '0' follows '9' (128) as 129, and 0 means that there is no Alt
// code.
int AltScanCode(char c) {
    if (c >= 'a' && c <= 'z') return AltLetters[static_cast<std::size_t>(c - 'a')];
    if (c >= 'A' && c <= 'Z') return AltLetters[static_cast<std::size_t>(c - 'A')];
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    return 0;
}

DecodedKey DecodeKey(std::string_view in, bool final, bool utf8) {
    if (in.empty()) return {};
    const auto b = static_cast<unsigned char>(in[0]);
    switch (b) {
    case 27: return DecodeEscape(in, final, utf8);
    case 10: case 13: return {1, Plain(Key::Enter)};
    case 8: case 127: return {1, Plain(Key::Backspace)};
    case 0: return {1, None()};  // Ctrl-Space: a 0 byte would start an extended key
    default: break;
    }
    // Control bytes not handled above, such as Ctrl-C (3), pass unchanged, as do bytes from 128 up
    // when the input is not UTF-8.
    if (b < 128 || !utf8) return {1, Plain(b)};
    return DecodeUtf8(in, final);
}

}  // namespace kaldo
