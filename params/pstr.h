// Counted strings of fixed capacity: a length byte followed by N character bytes.
// Used inside binary records (the parameter block, identifier entries) and wherever
// a text's capacity is part of the behaviour. Assignment truncates silently.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace kaldo {

template <std::size_t N>
struct PStr {
    static_assert(N >= 1 && N <= 255, "a counted string holds 1 to 255 characters");
    static constexpr std::size_t Capacity = N;

    std::uint8_t len;  // stored length; a damaged record may hold a value above N
    char s[N];

    // Length clamped to the capacity, so a damaged length byte never reads past the text.
    constexpr std::size_t size() const { return len <= N ? len : N; }
    constexpr bool empty() const { return size() == 0; }
    constexpr std::string_view view() const { return std::string_view(s, size()); }
    std::string str() const { return std::string(view()); }
    constexpr char operator[](std::size_t i) const { return s[i]; }
    constexpr char& operator[](std::size_t i) { return s[i]; }

    constexpr void clear() { len = 0; }
    constexpr void assign(std::string_view v) {
        std::size_t n = std::min(v.size(), N);
        Copy(s, v.data(), n);
        len = static_cast<std::uint8_t>(n);
    }
    constexpr PStr& operator=(std::string_view v) { assign(v); return *this; }
    // Appends what fits; returns false when something was dropped.
    constexpr bool append(std::string_view v) {
        std::size_t n = size();
        std::size_t k = std::min(v.size(), N - n);
        Copy(s + n, v.data(), k);
        len = static_cast<std::uint8_t>(n + k);
        return k == v.size();
    }
    // Puts `front` before the text, keeping what fits (the text's end is dropped first);
    // `front` must not lie inside this string.
    constexpr void prepend(std::string_view front) {
        const std::size_t k = std::min(front.size(), N);
        const std::size_t n = std::min(size(), N - k);
        if (std::is_constant_evaluated()) {
            for (std::size_t i = n; i-- > 0;) s[k + i] = s[i];
        } else if (n != 0) {
            std::memmove(s + k, s, n);
        }
        Copy(s, front.data(), k);
        len = static_cast<std::uint8_t>(k + n);
    }
    // Blanks up to `width` characters, as many as fit (no effect when the text is as long).
    constexpr void padTo(std::size_t width) {
        const std::size_t n = size(), to = std::min(width, N);
        if (n >= to) return;
        if (std::is_constant_evaluated()) {
            for (std::size_t i = n; i < to; ++i) s[i] = ' ';
        } else {
            std::memset(s + n, ' ', to - n);
        }
        len = static_cast<std::uint8_t>(to);
    }
    constexpr bool push_back(char c) {
        std::size_t n = size();
        if (n >= N) return false;
        s[n] = c;
        len = static_cast<std::uint8_t>(n + 1);
        return true;
    }
    // Keeps the first n characters (no effect when the text is shorter).
    constexpr void truncate(std::size_t n) {
        if (n < size()) len = static_cast<std::uint8_t>(n);
    }
    friend constexpr bool operator==(const PStr& a, std::string_view b) { return a.view() == b; }
    template <std::size_t M>
    friend constexpr bool operator==(const PStr& a, const PStr<M>& b) { return a.view() == b.view(); }

private:
    // Text copied in (it may be a part of this string's own text): the library's copy at
    // run time, a loop when constant.
    static constexpr void Copy(char* to, const char* from, std::size_t n) {
        if (std::is_constant_evaluated()) {
            for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
        } else if (n != 0) {
            std::memmove(to, from, n);
        }
    }
};

template <std::size_t N>
constexpr PStr<N> MakePStr(std::string_view v) {
    PStr<N> p{};
    p.assign(v);
    return p;
}

// Whether two counted strings hold the same text, compared eight bytes at a time within
// their storage (the bytes past the text masked off or overlapped): no library call for
// the short names of the identifier table.
template <std::size_t N>
bool SameText(const PStr<N>& a, const PStr<N>& b) {
    static_assert(N >= 8);
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    if (n < 8) {
        const std::uint64_t text = std::endian::native == std::endian::little ? (std::uint64_t{1} << (8 * n)) - 1
                                                                               : ~(~std::uint64_t{0} >> (8 * n));
        return ((word(a.s) ^ word(b.s)) & text) == 0;
    }
    for (std::size_t i = 0; i + 8 < n; i += 8)
        if (word(a.s + i) != word(b.s + i)) return false;
    return word(a.s + n - 8) == word(b.s + n - 8);
}

// Whether a's text orders before b's as std::string_view would order them, compared
// eight bytes at a time as big-endian words within their storage (the bytes past the
// shorter text masked off): no library call for the names of the identifier index.
template <std::size_t N>
bool LessText(const PStr<N>& a, const PStr<N>& b) {
    static_assert(N >= 8);
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    const std::size_t na = a.size(), nb = b.size();
    const std::size_t n = na < nb ? na : nb;
    auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        return w;
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t wa = word(a.s + i), wb = word(b.s + i);
        if (wa != wb) return wa < wb;
    }
    if (const std::size_t rest = n - i; rest > 0) {
        // The last word of the storage when the rest lies in it, moved up to the rest.
        const std::size_t at = i + 8 <= N ? i : N - 8;
        const unsigned up = static_cast<unsigned>(8 * (i - at));
        const std::uint64_t keep = ~(~std::uint64_t{0} >> (8 * rest));
        const std::uint64_t wa = (word(a.s + at) << up) & keep, wb = (word(b.s + at) << up) & keep;
        if (wa != wb) return wa < wb;
    }
    return na < nb;
}

static_assert(sizeof(PStr<40>) == 41 && alignof(PStr<40>) == 1);
static_assert(std::is_trivially_copyable_v<PStr<40>>);

// A 16-bit signed little-endian integer with byte alignment, for binary records.
struct LeI16 {
    std::uint8_t b[2];
    constexpr operator std::int16_t() const {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    }
    constexpr LeI16& operator=(std::int16_t v) {
        auto u = static_cast<std::uint16_t>(v);
        b[0] = static_cast<std::uint8_t>(u & 0xFF);
        b[1] = static_cast<std::uint8_t>(u >> 8);
        return *this;
    }
};
static_assert(sizeof(LeI16) == 2 && alignof(LeI16) == 1);

// A 16-bit unsigned little-endian integer with byte alignment.
struct LeU16 {
    std::uint8_t b[2];
    constexpr operator std::uint16_t() const {
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    constexpr LeU16& operator=(std::uint16_t v) {
        b[0] = static_cast<std::uint8_t>(v & 0xFF);
        b[1] = static_cast<std::uint8_t>(v >> 8);
        return *this;
    }
};
static_assert(sizeof(LeU16) == 2 && alignof(LeU16) == 1);

}  // namespace kaldo
