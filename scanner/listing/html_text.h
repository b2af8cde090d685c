// Text of the hypertext pages: literals, numbers, anchor names and character data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kaldo {

// A literal appended with its length known when compiling.
template <std::size_t N>
void HtmlPut(std::string& out, const char (&text)[N]) {
    out.append(text, N - 1);
}

void AppendHtmlNumber(std::string& out, unsigned long n);

// Characters of a key that are not letters, digits or "_" become "-" and two hex digits,
// so anchors stay plain in a URL.
void AppendHtmlIdPart(std::string& out, std::string_view text);

// Text in code page 437 as HTML character data in UTF-8 (every &, <, >, " and ' escaped).
void AppendHtmlText(std::string& out, std::string_view cp437);

}  // namespace kaldo
