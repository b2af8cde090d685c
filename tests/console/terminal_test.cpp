// The terminal on a pseudo-terminal: what reaches the screen side and what comes back
// from typed keys.
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/console.h"

namespace kaldo {
namespace {

// Each test gets its own pseudo-terminal pair. The Terminal reads and writes the slave end, while
// the test holds the master end, which plays both the screen (Drain) and the keyboard (Type).
class PtyTerminal : public ::testing::Test {
protected:
    // The environment is fixed before Open so that the locale gives UTF-8 and leftover LINES or
    // COLUMNS values cannot compete with the size set by Resize.
    void SetUp() override {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
        // O_NOCTTY keeps the pair from becoming the test process's controlling terminal. The slave
        // can be opened only after grantpt and unlockpt.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        Resize(25, 80);
        std::string error;
        term_ = Terminal::Open(slave_, slave_, "xterm-256color", error);
        // A skip here returns from SetUp and leaves out the test body, but TearDown still runs.
        if (!term_) GTEST_SKIP() << "no terminal: " << error;
        // Discards the start-up output, so a test's first Drain holds only what the test caused.
        Drain();
    }
    void TearDown() override {
        // The Terminal goes before the descriptors, since it was opened on slave_ and must not
        // outlive it.
        term_.reset();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    // The new size is visible from the slave end too. With no controlling terminal there is no
    // SIGWINCH to announce it, so the tests expect the next Present to notice the change.
    void Resize(int rows, int cols) {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }
    // Everything the terminal has written so far.
    std::string Drain() {
        std::string out;
        char buf[4096];
        for (;;) {
            struct pollfd p {master_, POLLIN, 0};
            // The end of output is taken to be 20 ms of silence, because the slave stays open and
            // no end of file comes. Anything written later turns up in the next Drain.
            if (::poll(&p, 1, 20) <= 0) break;
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    void Type(std::string_view keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    int master_ = -1, slave_ = -1;
    std::unique_ptr<Terminal> term_;
};

ScreenImage Filled(std::uint8_t ch, std::uint8_t attr) {
    ScreenImage image{};
    for (auto& row : image.cells)
        for (auto& c : row) c = Cell{ch, attr};
    return image;
}

TEST_F(PtyTerminal, SendsOnlyWhatChanged) {
    EXPECT_TRUE(term_->HasColours());
    ScreenImage image = Filled('.', 0x1E);
    image.at(1, 1).ch = 0xC9;  // a frame corner
    term_->Present(image, 1, 1, CursorShape::Normal);
    const std::string first = Drain();
    // CellsSent is a running total: 25 rows of 80 make 2000 for the first picture, and later
    // checks add to that.
    EXPECT_EQ(term_->CellsSent(), 2000u);
    EXPECT_NE(first.find("╔"), std::string::npos);

    term_->Present(image, 10, 5, CursorShape::Normal);  // only the cursor moves
    const std::string move = Drain();
    EXPECT_EQ(term_->CellsSent(), 2000u);
    // A cursor move to column 10, row 5 is about seven bytes (Esc, "[5;10H"), so 16 leaves some
    // slack yet is far too little for a repainted row.
    EXPECT_LT(move.size(), 16u) << move;

    image.at(40, 12) = Cell{'X', 0x4F};
    term_->Present(image, 10, 5, CursorShape::Normal);
    const std::string one = Drain();
    EXPECT_EQ(term_->CellsSent(), 2001u);
    EXPECT_NE(one.find('X'), std::string::npos);
    EXPECT_LT(one.size(), 64u) << one;
}

TEST_F(PtyTerminal, SmallTerminalShowsAMessageThenTheImageAgain) {
    ScreenImage image = Filled('#', 0x07);
    Resize(20, 60);
    term_->Present(image, 1, 1, CursorShape::Normal);
    const std::string small = Drain();
    EXPECT_TRUE(term_->TooSmall());
    EXPECT_NE(small.find("Terminal too small"), std::string::npos);
    // No part of the image may show beside the message, not even the cells that would fit.
    EXPECT_EQ(small.find('#'), std::string::npos);

    Resize(30, 100);
    term_->Present(image, 1, 1, CursorShape::Normal);
    const std::string big = Drain();
    EXPECT_FALSE(term_->TooSmall());
    // The message does not count as cells, so the total is just the one full picture sent after
    // the terminal grew.
    EXPECT_EQ(term_->CellsSent(), 2000u);
    EXPECT_NE(big.find("########"), std::string::npos);
}

TEST_F(PtyTerminal, TypedKeysArriveAsPcCodes) {
    // xterm's sequences for the up arrow and F12. An extended key is read in two calls, first 0
    // and then its code, so these three keys take five reads.
    Type("a\x1b[A\x1b[24~");
    EXPECT_EQ(term_->ReadKey(), 'a');
    EXPECT_EQ(term_->ReadKey(), 0);
    EXPECT_EQ(term_->ReadKey(), Key::Up);
    EXPECT_EQ(term_->ReadKey(), 0);
    EXPECT_EQ(term_->ReadKey(), Key::AltF9);
    Type("\x1b");  // a lone Esc comes through after the short wait
    EXPECT_EQ(term_->ReadKey(), Key::Esc);
    // Shows that Esc was used up as one plain key, with no zero or second code left waiting.
    EXPECT_FALSE(term_->KeyPressed());
    // The literal is split because "c" is a hex digit and would otherwise be taken into the \x
    // escape. Esc directly followed by a letter stands for Alt plus that letter.
    Type("\x1b" "c");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(term_->KeyPressed());
    EXPECT_EQ(term_->ReadKey(), 0);
    EXPECT_EQ(term_->ReadKey(), Key::AltC);
}

TEST_F(PtyTerminal, WithoutColoursOrUtf8ItFallsBackToMonochromeAndLineDrawingSet) {
    struct Case {
        const char* type;
        const char* locale;
        bool colours, utf8;
    };
    // Each case takes away one ability and keeps the other, which shows that colour follows the
    // terminal type and UTF-8 follows the locale.
    const Case cases[] = {{"xterm-mono", "C.UTF-8", false, true}, {"xterm-256color", "C", true, false}};
    for (const Case& c : cases) {
        // The previous Terminal must let go of the slave before another is opened on it.
        term_.reset();
        ::setenv("LC_ALL", c.locale, 1);
        std::string error;
        term_ = Terminal::Open(slave_, slave_, c.type, error);
        ASSERT_TRUE(term_) << error;
        Drain();
        EXPECT_EQ(term_->HasColours(), c.colours) << c.type;
        EXPECT_EQ(term_->Utf8(), c.utf8) << c.locale;
        ScreenImage image = Filled(' ', 0x70);
        image.at(1, 1).ch = 0xDA;
        image.at(2, 1).ch = 0xCD;
        term_->Present(image, 1, 1, CursorShape::Normal);
        const std::string out = Drain();
        if (c.utf8) {
            EXPECT_NE(out.find("┌═"), std::string::npos);
        } else {
            // xterm's line-drawing set: corner "l", horizontal line "q", no UTF-8 bytes
            EXPECT_NE(out.find("lq"), std::string::npos) << out.substr(0, 80);
            // 0xE2 is the lead byte of the box-drawing characters in UTF-8, so its absence shows
            // that none slipped through.
            EXPECT_EQ(out.find("\xe2"), std::string::npos);
        }
    }
}

TEST_F(PtyTerminal, SuspendHandsTheTerminalBackAndResumeRepaints) {
    ScreenImage image = Filled('-', 0x07);
    term_->Present(image, 1, 1, CursorShape::Hidden);
    Drain();
    const auto before = term_->CellsSent();
    term_->Suspend();
    Drain();
    term_->Resume();
    const std::string again = Drain();
    // The image has not changed, yet all 2000 cells go out again, because another program may have
    // written over the screen in the meantime. Resume does this from what the Terminal remembers,
    // without a new Present.
    EXPECT_EQ(term_->CellsSent(), before + 2000);
    EXPECT_NE(again.find("-----"), std::string::npos);
}

}  // namespace
}  // namespace kaldo
