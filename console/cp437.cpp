/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8, and checks whether a byte
 * stream is valid UTF-8. Cp437Table is the one source of the mapping: the ready-made UTF-8
 * sequences and the sorted index for the way back are both built from it at start-up, so a
 * corrected entry reaches them without further edits. The checker keeps its state between calls,
 * whereas the decoder works on one character at a time and leaves validation to its caller.
 */
#include "console/cp437.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>

namespace kaldo {

// clang-format off
const std::array<char32_t, 256> Cp437Table = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on
static_assert(Cp437Table.size() == 256);

// Printable ASCII maps to itself; the rest is a linear search, so U+2022 gives 7 and U+00E9 gives
// 130. Entry 0 is left out because it repeats the space, which has been answered by then. Control
// codes such as U+000A are not in the table and give -1.
int UnicodeToCp437(char32_t u) {
    if (u >= 32 && u < 127) return static_cast<int>(u);
    for (int c = 1; c < 256; ++c)
        if (Cp437Table[static_cast<std::size_t>(c)] == u) return c;
    return -1;
}

namespace {

constexpr std::array<Utf8Code, 256> MakeUtf8Table() {
    std::array<Utf8Code, 256> t{};
    for (std::size_t c = 0; c < 256; ++c) {
        // Bytes below 128 keep their ASCII meaning here instead of the table's symbols: byte 1
        // stays 0x01 and does not become U+263A.
        const char32_t u = c < 128 ? static_cast<char32_t>(c) : Cp437Table[c];
        Utf8Code& e = t[c];
        if (u < 0x80) {
            e.bytes[0] = static_cast<char>(u);
            e.size = 1;
        } else if (u < 0x800) {
            e.bytes[0] = static_cast<char>(0xC0 | (u >> 6));
            e.bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
            e.size = 2;
        } else {
            // Three bytes are enough, since the table has nothing at or above 0x10000. Byte 0xB0,
            // for example, is U+2591 and becomes E2 96 91.
            e.bytes[0] = static_cast<char>(0xE0 | (u >> 12));
            e.bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            e.bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
            e.size = 3;
        }
    }
    return t;
}

// The characters of bytes 128..255, sorted, for the way back.
struct HighEntry {
    char32_t u;
    std::uint8_t byte;
};
std::array<HighEntry, 128> MakeHighIndex() {
    std::array<HighEntry, 128> t{};
    for (std::size_t c = 128; c < 256; ++c) t[c - 128] = {Cp437Table[c], static_cast<std::uint8_t>(c)};
    // The binary search in UnicodeToCp437High depends on this order by code point.
    std::sort(t.begin(), t.end(), [](const HighEntry& a, const HighEntry& b) { return a.u < b.u; });
    return t;
}
const auto HighIndex = MakeHighIndex();

}  // namespace

const std::array<Utf8Code, 256> Cp437Utf8Table = MakeUtf8Table();

// Finds only the characters of bytes 128..255: U+263A gives -1 here but 1 from UnicodeToCp437.
// lower_bound stops at the first entry not below u, hence the test for equality before its byte is
// used.
int UnicodeToCp437High(char32_t u) {
    const auto at = std::lower_bound(HighIndex.begin(), HighIndex.end(), u,
                                     [](const HighEntry& e, char32_t v) { return e.u < v; });
    return at != HighIndex.end() && at->u == u ? at->byte : -1;
}

// need_ counts the continuation bytes still due, and lo_ and hi_ bound the next one. They outlast
// the call, so a character may be split between two pieces of text. One bad byte makes the result
// invalid for good. A character left open at the end of the text is not rejected here; it shows as
// need_ above 0.
void Utf8Check::Add(const char* p, std::size_t n) {
    if (!valid_) return;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(p[i]);
        if (need_ == 0) {
            if (b < 0x80) continue;
            nonAscii_ = true;
            lo_ = 0x80;
            hi_ = 0xBF;
            // C0 and C1 could only begin overlong forms, so they fall through to the rejection
            // below, as do stray continuation bytes and F5 upwards.
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                if (b == 0xE0) lo_ = 0xA0;  // no overlong form
                if (b == 0xED) hi_ = 0x9F;  // no surrogate
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3;
                if (b == 0xF0) lo_ = 0x90;
                if (b == 0xF4) hi_ = 0x8F;  // nothing past U+10FFFF
            } else {
                valid_ = false;
                return;
            }
            continue;
        }
        if (b < lo_ || b > hi_) {
            valid_ = false;
            return;
        }
        // The narrower limits hold only for the byte right after the lead; later ones may be
        // anything in 80..BF.
        lo_ = 0x80;
        hi_ = 0xBF;
        --need_;
    }
}

// Needs n of at least 1 and text already known to be valid, as the lead byte alone decides the
// length. E2 96 91 gives 2, then 0x96, then 0x2591. The length is cut to n so that nothing past
// the buffer is read; u is the real character only if all its bytes are present.
std::size_t DecodeUtf8(const char* p, std::size_t n, char32_t& u) {
    const auto b = static_cast<std::uint8_t>(p[0]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (len > n) len = n;
    u = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t i = 1; i < len; ++i) u = (u << 6) | (static_cast<std::uint8_t>(p[i]) & 0x3F);
    return len;
}

bool LocaleIsUtf8() {
    static const bool utf8 = [] {
        // A C program starts in the "C" locale, so the user's own must be selected before its
        // character set can be asked for. This changes LC_CTYPE for the whole process, and the
        // answer is kept from the first call on.
        std::setlocale(LC_CTYPE, "");
        const char* set = nl_langinfo(CODESET);
        return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
    }();
    return utf8;
}

void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        // Code points from 0x10000 take four bytes: U+1F600 becomes F0 9F 98 80. The value is not
        // checked for surrogates or an upper limit.
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    // The cast matters where char is signed: byte 0x80 would otherwise arrive as a negative
    // number.
    for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

}  // namespace kaldo
