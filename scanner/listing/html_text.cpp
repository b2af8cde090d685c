/*
 * Appends numbers, anchor-name pieces and code page 437 text to the end of a caller's string, each
 * in the form an HTML page needs.
 */
#include "scanner/listing/html_text.h"

#include "console/cp437.h"
#include "scanner/lexer/listing_line.h"

namespace kaldo {

void AppendHtmlNumber(std::string& out, unsigned long n) {
    char digits[24];
    out.append(JustifiedNumber(static_cast<long>(n), 0, digits));
}

// A "-" in the text is itself written as "-2d", so every "-" in the result starts an escape and
// different texts give different names; "a.b" becomes "a-2eb".
void AppendHtmlIdPart(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
            out.push_back(ch);
        } else {
            out.push_back('-');
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 15]);
        }
    }
}

void AppendHtmlText(std::string& out, std::string_view cp437) {
    std::size_t run = 0;  // printable ASCII that needs no escape goes out in runs
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp437[i]);
        const bool plain = (c >= 32 && c < 127 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'') || c == '\t';
        if (plain) continue;
        // What was passed over since the last replacement goes out first: for "a<b" this appends
        // "a", the switch adds "&lt;", and the append after the loop adds "b".
        out.append(cp437.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '&': HtmlPut(out, "&amp;"); break;
            case '<': HtmlPut(out, "&lt;"); break;
            case '>': HtmlPut(out, "&gt;"); break;
            case '"': HtmlPut(out, "&quot;"); break;
            case '\'': HtmlPut(out, "&#39;"); break;
            default: AppendUtf8(out, Cp437ToUnicode(c));
        }
    }
    out.append(cp437.data() + run, cp437.size() - run);
}

}  // namespace kaldo
