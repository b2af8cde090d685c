/*
 * Renders a listing on several threads while the calling thread passes the finished pieces to the
 * sink in order. Workers draw piece numbers from a shared counter and leave their text in a slot
 * per piece; one mutex and one condition variable guard the slots, the progress count and the
 * first failure.
 */
#include "scanner/listing/html_listing_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "scanner/listing/html_listing.h"

namespace kaldo {

std::vector<std::size_t> HtmlPieceBoundaries(const HtmlCapture& h, std::size_t lines) {
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = std::max<std::size_t>(lines, 1); i < h.lines.size(); i = bounds.back() + std::max<std::size_t>(lines, 1)) {
        while (i < h.lines.size() && !HtmlListingWriter::StartsConstruct(h, i)) ++i;
        if (i < h.lines.size() && i > bounds.back()) bounds.push_back(i);
    }
    bounds.push_back(h.lines.size());
    return bounds;
}

void RenderHtmlListingAtOnce(const HtmlCapture& capture, const HtmlLinks& links, const std::vector<std::size_t>& bounds,
                             unsigned threads, const std::function<void(std::string_view)>& sink) {
    const std::size_t pieces = bounds.size() - 1;
    // With 4 threads, piece 8 is not started before piece 0 has been handed out, which limits the
    // text held in memory. The piece the caller waits for is itself inside the window, so the two
    // waits cannot block each other.
    const std::size_t window = 2 * std::size_t{threads};
    std::vector<std::string> text(pieces);
    std::vector<char> ready(pieces, 0);
    std::size_t handedOut = 0;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t k = next++; k < pieces; k = next++) {
            {
                std::unique_lock<std::mutex> g(lock);
                changed.wait(g, [&] { return k < handedOut + window || failure; });
                if (failure) return;
            }
            std::string piece;
            try {
                piece.reserve((bounds[k + 1] - bounds[k]) * 96);
                HtmlListingWriter(capture, links, piece).Listing(bounds[k], bounds[k + 1], nullptr);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so the first one
                // is kept for the caller and the others are woken to stop.
                std::lock_guard<std::mutex> g(lock);
                if (!failure) failure = std::current_exception();
                changed.notify_all();
                return;
            }
            std::lock_guard<std::mutex> g(lock);
            text[k] = std::move(piece);
            ready[k] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            // Fewer threads than asked for will do, since a worker can take whichever piece is
            // next.
            break;
        }
    }
    if (pool.empty()) {
        std::string out;
        HtmlListingWriter(capture, links, out).Listing(0, capture.lines.size(), &sink);
        sink(out);
        return;
    }
    try {
        for (std::size_t k = 0; k < pieces; ++k) {
            std::string piece;
            {
                std::unique_lock<std::mutex> g(lock);
                changed.wait(g, [&] { return ready[k] || failure; });
                if (failure) break;
                // Taken out under the lock but passed to the sink without it, so workers can store
                // pieces during a slow write.
                piece = std::move(text[k]);
            }
            sink(piece);
            std::lock_guard<std::mutex> g(lock);
            handedOut = k + 1;
            changed.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> g(lock);
        if (!failure) failure = std::current_exception();
        changed.notify_all();
    }
    // The workers use this function's locals by reference, so they must have ended before it
    // returns or throws.
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kaldo
