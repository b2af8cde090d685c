// Counted strings of fixed capacity: a length byte followed by N character bytes.
// Used inside binary records (the parameter block, identifier entries) and wherever
// a text's capacity is part of the behaviour. Assignment truncates silently.
#pragma once

#include <algorithm>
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

// Whether two counted strings hold the same text.
template <std::size_t N>
bool SameText(const PStr<N>& a, const PStr<N>& b) {
    return a.view() == b.view();
}

// Whether a's text orders before b's (bytes compared unsigned, a prefix first).
template <std::size_t N>
bool LessText(const PStr<N>& a, const PStr<N>& b) {
    return a.view() < b.view();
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
