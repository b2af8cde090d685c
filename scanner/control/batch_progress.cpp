/*
 * Keeps a one-line status on a terminal, shared by two sides: callers change it through Listing
 * and Write, while a ticker thread redraws it so that the clock moves. lock_ covers both the state
 * and the writes to err_, and line_ records what stands on the screen, so that the next Draw or
 * Erase blanks just that much. Finish ends the ticker.
 */
#include "scanner/control/batch_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace kaldo {

std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
    // Cut, not rounded: 59950 ms is 599 tenths and gives "59.9 s", while 3727 s gives "1:02:07".
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    char text[32];
    if (tenths < 600) {
        std::snprintf(text, sizeof text, "%lld.%lld s", static_cast<long long>(tenths / 10),
                      static_cast<long long>(tenths % 10));
    } else {
        const long long seconds = tenths / 10;
        if (seconds < 3600)
            std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
        else
            std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    return text;
}

std::string BatchSummary(std::size_t files, std::size_t failed, std::chrono::steady_clock::duration elapsed) {
    return std::to_string(files) + " files listed, " + std::to_string(failed) + " with errors, " +
           ElapsedText(elapsed);
}

std::size_t ProgressLine::TerminalWidth(std::FILE* stream) {
    struct winsize size {};
    const int fd = ::fileno(stream);
    if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// A width of at least 2 keeps the cut in Draw, width_ - 1, from reaching zero or wrapping round.
ProgressLine::ProgressLine(std::FILE* err, std::size_t total, std::size_t width)
    : err_(err), total_(total), width_(width < 2 ? 2 : width) {
    ticker_ = std::thread([this] { Tick(); });
}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Listing(std::size_t done, std::string_view file) {
    std::lock_guard<std::mutex> g(lock_);
    if (finished_) return;
    done_ = done;
    file_.assign(file);
    active_ = true;
    Draw();
}

void ProgressLine::Write(std::string_view text) {
    std::lock_guard<std::mutex> g(lock_);
    Erase();
    std::fwrite(text.data(), 1, text.size(), err_);
    // After Finish a message still goes out, but the line stays gone.
    if (active_ && !finished_) Draw();
    std::fflush(err_);
}

void ProgressLine::Finish() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (finished_) return;
        finished_ = true;
        Erase();
        std::fflush(err_);
    }
    // The lock is released by now: Tick needs it to wake and see finished_, so joining with it
    // held would deadlock.
    stop_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void ProgressLine::Draw() {
    std::string text = "kaldolist: " + std::to_string(done_) + " of " + std::to_string(total_) + " files, " +
                       ElapsedText(std::chrono::steady_clock::now() - start_);
    if (!file_.empty()) text += ", " + file_;
    if (text.size() > width_ - 1) text.resize(width_ - 1);
    // The new text, then blanks over what is left of the old one.
    std::string out = "\r" + text;
    if (line_.size() > text.size()) out.append(line_.size() - text.size(), ' ');
    // The text is written twice so that the cursor ends right after it, not after the blanks (5 of
    // them when 30 characters shrink to 25).
    out += '\r';
    out += text;
    std::fwrite(out.data(), 1, out.size(), err_);
    std::fflush(err_);
    line_ = std::move(text);
}

void ProgressLine::Erase() {
    if (line_.empty()) return;
    std::string out = "\r" + std::string(line_.size(), ' ') + "\r";
    std::fwrite(out.data(), 1, out.size(), err_);
    line_.clear();
}

void ProgressLine::Tick() {
    std::unique_lock<std::mutex> g(lock_);
    while (!finished_) {
        // Waiting gives up lock_, so Listing and Write can run between redraws; Finish cuts the
        // wait short.
        stop_.wait_for(g, std::chrono::seconds(1));
        if (!finished_ && active_) Draw();
    }
}

}  // namespace kaldo
