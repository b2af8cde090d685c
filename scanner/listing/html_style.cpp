/*
 * Supplies the fixed parts of a page: the head with its policy and inline style, and the legend
 * that explains the reference marks. Both functions append to the caller's string and keep no
 * state. The class names and ids in the style are the ones the listing writer puts on its
 * elements, so the two have to be changed together.
 */
#include "scanner/listing/html_style.h"

#include "scanner/listing/html_text.h"

namespace kaldo {

namespace {

// The line height of 18px must equal BarRowHeight in the listing writer, or the bars drift away
// from the text lines beside them. The scroll margin on lines with an id keeps a link's target
// from ending up under the sticky header, and their minimum width lets the highlight run across
// the whole line.
constexpr std::string_view Style = R"(
body{margin:0;font-family:sans-serif;background:#fdfdf8;color:#222}
header{position:sticky;top:0;background:#2e3b4e;color:#fff;padding:4px 12px;z-index:2}
header a{color:#cde;margin-right:1em}
header h1{display:inline;font-size:1.05em;margin-right:1.5em}
main{padding:6px 12px}
pre,.map,.chart{font-family:"DejaVu Sans Mono",monospace;font-size:13px;line-height:18px}
pre{margin:0;white-space:pre}
a{color:#1040a0;text-decoration:none}
a:hover{text-decoration:underline}
pre span[id]:target{background:#ffe27a;outline:1px solid #d0a000}
pre span[id]{display:inline-block;min-width:100%;scroll-margin-top:3em}
a.d{font-weight:bold}
a.u{font-style:italic}
hr.page{border:0;border-top:2px dashed #9aa;margin:6px 0}
.map details>summary{white-space:pre;cursor:pointer;list-style-position:outside;margin-left:1.2em}
.map .leaf{white-space:pre;margin-left:1.2em}
.map .kids{margin-left:0}
.nl{display:none}
.chart{display:flex;align-items:flex-start;gap:1.5em}
.chart svg rect{fill:#4a78b5}
.chart svg rect.zero{fill:#ccc}
#legend{margin-top:2em;border-top:1px solid #ccc}
#legend dt{font-family:monospace;font-weight:bold;float:left;width:3em}
#legend dd{margin-left:3.5em}
table.files{border-collapse:collapse}
table.files td,table.files th{border:1px solid #bbb;padding:3px 10px;text-align:left}
table.files td.n{text-align:right}
)";

// Nothing but the page itself: no scripts, no fetches, no frames.
constexpr std::string_view Policy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

}  // namespace

void AppendHtmlHead(std::string& out, std::string_view title) {
    HtmlPut(out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    HtmlPut(out, "<meta http-equiv=\"Content-Security-Policy\" content=\"");
    // Goes into an attribute in double quotes, so the policy may use single quotes only. It has to
    // allow inline styles, or the browser would ignore the style element below.
    out.append(Policy);
    HtmlPut(out, "\">\n<meta name=\"viewport\" content=\"width=device-width\">\n<title>");
    AppendHtmlText(out, title);
    HtmlPut(out, "</title>\n<style>");
    // Appended without escaping, because browsers do not decode character references inside a
    // style element and the child selectors need their plain > sign.
    out.append(Style);
    HtmlPut(out, "</style>\n</head>\n");
}

// The section's id is the target of the Legend link in the page header. The text is ready-made
// HTML, so a mark such as the ampersand has to be written as an entity here.
void AppendHtmlLegend(std::string& out) {
    HtmlPut(out, 
        "<section id=\"legend\">\n<h2>Reference marks</h2>\n"
        "<p>A line reference is the line number, then the sub-line (the line within an include file, or "
        "within the routine) after a colon when line numbers show one. One character of the number may be "
        "replaced by a mark:</p>\n<dl>\n"
        "<dt>D</dt><dd>the declaration (compact cross-reference)</dd>\n"
        "<dt>*</dt><dd>assigned at the level that declares it</dd>\n"
        "<dt>&amp;</dt><dd>assigned at another level</dd>\n"
        "<dt>!</dt><dd>assigned, an identifier of another unit</dd>\n"
        "<dt>L</dt><dd>FOR loop control variable; a switch turned off or a symbol undefined</dd>\n"
        "<dt>C</dt><dd>passed as a VAR argument</dd>\n"
        "</dl>\n<p>Identifiers in the source link to their declaration; a declaration links to its "
        "cross-reference entry, whose line references link back to the source lines.</p>\n</section>\n");
}

}  // namespace kaldo
