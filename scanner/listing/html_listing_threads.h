// A long page's listing rendered by a few threads, piece by piece.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_links.h"

namespace kaldo {

// The listing's lines cut into pieces of about `lines` lines, each starting a construct
// of its own: [bounds[k], bounds[k + 1]).
std::vector<std::size_t> HtmlPieceBoundaries(const HtmlCapture& h, std::size_t lines);

// The listing part of a page rendered by `threads` threads, piece by piece, and handed to
// the sink in order; at most a few pieces per thread wait to be handed out. A long page
// is most of a large file's run: rendered on one thread, the run takes 35 % longer.
void RenderHtmlListingAtOnce(const HtmlCapture& capture, const HtmlLinks& links, const std::vector<std::size_t>& bounds,
                             unsigned threads, const std::function<void(std::string_view)>& sink);

}  // namespace kaldo
