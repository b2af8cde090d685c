// Numbers right-justified in a field, as the listing and the status window show them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "params/pstr.h"

namespace kaldo {

// n right-justified in `width` characters (more when it needs more), as "%*ld" writes it,
// built at the end of `buf`; returns the text.
inline std::string_view JustifiedNumber(long n, int width, char (&buf)[24]) {
    char* const end = buf + sizeof buf;
    char* p = end;
    unsigned long v = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (n < 0) *--p = '-';
    for (long pad = width - (end - p); pad > 0 && p > buf; --pad) *--p = ' ';
    return std::string_view(p, static_cast<std::size_t>(end - p));
}

// n right-justified in `width` columns from `at` (wider when it needs more), as "%*u"
// writes it, two digits at a time; returns the end. The width is at most 8, and the 8
// bytes from `at` may all be written (blanks past the number).
inline char* PutJustified(char* at, std::uint16_t n, std::size_t width) {
    static constexpr char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const std::size_t digits = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
    const std::size_t size = digits > width ? digits : width;
    std::memcpy(at, "        ", 8);  // the blanks in front; the digits overwrite the rest
    char* p = at + size;
    unsigned v = n;
    for (; v >= 100; v /= 100) {
        p -= 2;
        std::memcpy(p, Pairs + 2 * (v % 100), 2);
    }
    if (v >= 10)
        std::memcpy(p - 2, Pairs + 2 * v, 2);
    else
        p[-1] = static_cast<char>('0' + v);
    return at + size;
}

// n right-justified in `width` characters at the end of `out` (what does not fit is dropped).
template <std::size_t N>
void AppendJustified(PStr<N>& out, long n, int width) {
    char buf[24];
    out.append(JustifiedNumber(n, width, buf));
}

}  // namespace kaldo
