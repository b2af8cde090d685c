// Text of fixed capacity longer than a counted string's 255 characters: a source line
// read whole and the listing line built from it. The operations are those of PStr, with
// a 16-bit length; what does not fit is dropped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kaldo {

// The longest source line read whole; the characters past it are counted and reported.
constexpr std::size_t MaxSourceLine = 4096;

template <std::size_t N>
struct LongText {
    static_assert(N >= 1 && N <= 65535);
    static constexpr std::size_t Capacity = N;

    std::uint16_t len;
    char s[N];

    // Empty; the characters' storage is not cleared (a line is kilobytes, made per file).
    LongText() : len(0) {}

    std::size_t size() const { return len <= N ? len : N; }
    bool empty() const { return len == 0; }
    std::string_view view() const { return std::string_view(s, size()); }
    std::string str() const { return std::string(view()); }
    char operator[](std::size_t i) const { return s[i]; }
    char& operator[](std::size_t i) { return s[i]; }

    void clear() { len = 0; }
    void assign(std::string_view v) {
        const std::size_t n = std::min(v.size(), N);
        if (n != 0) std::memmove(s, v.data(), n);
        len = static_cast<std::uint16_t>(n);
    }
    LongText& operator=(std::string_view v) {
        assign(v);
        return *this;
    }
    // Appends what fits; returns false when something was dropped.
    bool append(std::string_view v) {
        const std::size_t n = size(), k = std::min(v.size(), N - n);
        if (k != 0) std::memmove(s + n, v.data(), k);
        len = static_cast<std::uint16_t>(n + k);
        return k == v.size();
    }
    // Puts `front` before the text, keeping what fits (the text's end is dropped first).
    void prepend(std::string_view front) {
        const std::size_t k = std::min(front.size(), N), n = std::min(size(), N - k);
        if (n != 0) std::memmove(s + k, s, n);
        if (k != 0) std::memmove(s, front.data(), k);
        len = static_cast<std::uint16_t>(k + n);
    }
    // Blanks up to `width` characters, as many as fit.
    void padTo(std::size_t width) {
        const std::size_t n = size(), to = std::min(width, N);
        if (n >= to) return;
        std::memset(s + n, ' ', to - n);
        len = static_cast<std::uint16_t>(to);
    }
    bool push_back(char c) {
        const std::size_t n = size();
        if (n >= N) return false;
        s[n] = c;
        len = static_cast<std::uint16_t>(n + 1);
        return true;
    }
    void truncate(std::size_t n) {
        if (n < size()) len = static_cast<std::uint16_t>(n);
    }
    friend bool operator==(const LongText& a, std::string_view b) { return a.view() == b; }
};

}  // namespace kaldo
