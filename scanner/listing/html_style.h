// The fixed parts of every hypertext page: the head with its style sheet and its content
// policy, and the legend of the reference marks.
#pragma once

#include <string>
#include <string_view>

namespace kaldo {

// From the doctype to the end of the head, with `title` as the page's title.
void AppendHtmlHead(std::string& out, std::string_view title);
// The legend section at the end of a listing's page.
void AppendHtmlLegend(std::string& out);

}  // namespace kaldo
