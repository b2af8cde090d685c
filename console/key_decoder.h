// Turns the bytes a terminal sends for its keys (xterm, the Linux console, tmux, rxvt)
// into PC key codes: a plain key is one byte, an extended key is a 0 byte followed by
// its scan code. A pure function, so that the mapping is testable without a terminal.
//
// Alternative scan key: desktops often take Alt-F9 for themselves, so F12 also gives
// the Alt-F9 code (0, 112). Alt is read as an Esc prefix; a lone Esc is told apart from
// it by the terminal waiting a short while for the next byte (see DecodeKey's final).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kaldo {

struct PcKey {
    std::uint8_t count = 0;     // 0: the bytes stood for nothing we use; 1 plain; 2 extended
    std::uint8_t bytes[2] = {0, 0};
    bool extended() const { return count == 2; }
    int code() const { return count == 2 ? bytes[1] : bytes[0]; }  // scan code or the plain byte
};

struct DecodedKey {
    std::size_t consumed = 0;  // 0: the input is the start of a longer sequence; wait for more
    PcKey key;
};

// Decodes the first key of input. final: no more bytes will follow soon, so an
// incomplete sequence is taken as what has arrived (a lone Esc is Esc). utf8: bytes of
// 128 and up are UTF-8 characters, mapped to code page 437 where it has them (others
// are dropped); otherwise they are passed on as they are.
DecodedKey DecodeKey(std::string_view input, bool final, bool utf8 = true);

// The PC scan code of Alt with a letter or digit (0 when there is none).
int AltScanCode(char c);

}  // namespace kaldo
