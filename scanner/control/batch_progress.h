// The progress line of a kaldolist run over several files on a terminal, and the
// summary line at the end of such a run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kaldo {

// One line on standard error, "kaldolist: 3 of 12 files, 0:07, STOCK.PAS": the files done
// of the total, the elapsed time and the file being listed. It is redrawn in place at each
// change and once a second, and erased at the end. A message written while it shows goes
// through Write, which erases the line first and draws it again after the message.
class ProgressLine {
public:
    // `width`: the terminal's columns (the line is cut to one less, so it never wraps).
    ProgressLine(std::FILE* err, std::size_t total, std::size_t width);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();  // Finish

    // `done` files are finished and `file` is being listed.
    void Listing(std::size_t done, std::string_view file);
    // Writes a message (whole lines) above the line.
    void Write(std::string_view text);
    // Stops the redrawing and erases the line.
    void Finish();

    // The columns of the terminal `stream` writes to, 80 when it does not say.
    static std::size_t TerminalWidth(std::FILE* stream);

private:
    void Draw();   // under lock_
    void Erase();  // under lock_
    void Tick();

    std::FILE* err_;
    const std::size_t total_, width_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex lock_;
    std::condition_variable stop_;
    std::size_t done_ = 0;
    std::string file_;
    std::string line_;         // the line as it stands on the terminal
    bool active_ = false;      // Listing was called: the line shows
    bool finished_ = false;
    std::thread ticker_;
};

// "0.4 s" under a minute, then "1:07", "1:02:07".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

// The summary of a run over several files: "12 files listed, 1 with errors, 0.4 s".
std::string BatchSummary(std::size_t files, std::size_t failed, std::chrono::steady_clock::duration elapsed);

}  // namespace kaldo
