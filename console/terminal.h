// The real screen and keyboard: the emulated 80 x 25 screen shown on a terminal through
// ncursesw, and the terminal's keys as PC key codes (see key_decoder.h for the mapping
// and the alternative scan key F12).
//
// The image is drawn at the top left of a larger terminal; while the terminal is smaller
// than 80 x 25 a short message stands in for it, and the image comes back when the
// terminal is enlarged. Only the cells that changed since the last Present are sent.
// Line drawing uses Unicode in a UTF-8 locale and the terminal's alternate character set
// otherwise; without colours the screen is shown in monochrome (bold, reverse,
// underline) and HasColours is false.
//
// One terminal is open at a time. All set-up and teardown is in this module: the
// destructor, normal exit and SIGINT, SIGTERM and SIGHUP all restore the terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"

namespace kaldo {

class Terminal : public Display, public KeySource {
public:
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal() override;

    void Present(const ScreenImage& image, int cursorCol, int cursorRow, CursorShape shape) override;
    void Bell() override;
    bool HasColours() const override { return colours_ != ColourMode::None; }
    bool Interactive() const override { return true; }

    int ReadKey() override;      // waits; repaints on resize while waiting
    bool KeyPressed() override;  // looks at the terminal at most every few milliseconds

    // Hands the terminal back in its normal modes (for a child program) and takes it
    // again, repainting the whole image.
    void Suspend();
    void Resume();
    // Ends the session and restores the terminal now (the destructor does it otherwise).
    void Close();

    std::uint64_t CellsSent() const { return cellsSent_; }  // cells drawn by Present so far
    bool TooSmall() const { return tooSmall_; }
    bool Utf8() const { return utf8_; }

    // Opens on the given descriptors (which stay the caller's) with a terminal type, or
    // the TERM of the environment when termType is empty.
    static std::unique_ptr<Terminal> Open(int inFd, int outFd, const std::string& termType, std::string& error);

private:
    Terminal() = default;
    enum class ColourMode : std::uint8_t { None, Eight, Sixteen };

    void Paint(bool everything);
    void DrawCell(int col, int row, Cell cell);
    void ShowTooSmall();
    bool CheckSize();
    void ReadAvailable(int waitMs);
    void DecodePending(bool final);
    void PushKey(std::uint8_t b);

    void* screen_ = nullptr;  // the ncurses SCREEN
    std::FILE* outFile_ = nullptr;
    std::FILE* inFile_ = nullptr;
    int outFd_ = -1;
    bool open_ = false;
    bool suspended_ = false;
    bool utf8_ = false;
    ColourMode colours_ = ColourMode::None;

    ScreenImage last_{};   // the image last presented
    ScreenImage shown_{};  // what the terminal shows now
    bool shownValid_ = false;
    int cursorCol_ = 1, cursorRow_ = 1;
    CursorShape shape_ = CursorShape::Normal;
    int shownShape_ = -1;
    bool tooSmall_ = false;
    int rows_ = 0, cols_ = 0;
    std::uint64_t cellsSent_ = 0;

    // Keys: raw bytes not yet decoded, and decoded PC key bytes not yet read.
    static constexpr std::size_t PendingSize = 64, QueueSize = 256;
    unsigned char pending_[PendingSize] = {};
    std::size_t pendingLen_ = 0;
    std::chrono::steady_clock::time_point pendingSince_{};
    std::uint8_t queue_[QueueSize] = {};
    std::size_t queueHead_ = 0, queueLen_ = 0;
    CoarseClock::time_point lastPoll_{};

};

// Standard input and standard output are both terminals.
bool HaveTerminal();

// Opens the terminal on standard input and output; null with a message in error when
// there is none or it cannot be set up.
std::unique_ptr<Terminal> OpenTerminal(std::string& error);

// The open terminal, handed over to a child program and taken back (no effect when none
// is open).
void SuspendTerminal();
void ResumeTerminal();

// Points the console's display and keys at the terminal.
inline void UseTerminal(Console& con, Terminal& term) {
    con.display = &term;
    con.keys = &term;
    MarkChanged(con);
}

}  // namespace kaldo
