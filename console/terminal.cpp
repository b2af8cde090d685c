// Draws the emulated screen through curses and turns what the terminal sends into PC key bytes.
// Present keeps the image and Paint draws the cells that differ from the one shown; Resume and a
// change of size lead to a full redraw. Input passes through two buffers: ReadAvailable collects
// raw bytes, DecodePending hands them to DecodeKey, and ReadKey takes the results from a ring
// queue. Open must succeed before drawing has an effect, and it records the object in
// activeTerminal for the signal and exit handlers. The macro has to precede the curses header,
// which declares the wide-character calls by it.
#define NCURSES_WIDECHAR 1
#include "console/terminal.h"

#include <ncursesw/curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "console/key_decoder.h"

namespace kaldo {

namespace {

constexpr auto EscWait = std::chrono::milliseconds(40);   // an Alt prefix is followed at once
constexpr auto PollInterval = std::chrono::milliseconds(10);
constexpr int IdleWaitMs = 100;                            // size checks while waiting for a key

// The terminal the signal and exit handlers restore. A process has one terminal; this
// is the only state outside a Terminal, kept for the handlers, which get no argument.
std::atomic<Terminal*> activeTerminal{nullptr};
std::atomic<bool> handlersInstalled{false};

constexpr int SignalsRestored[] = {SIGINT, SIGTERM, SIGHUP};

void OnFatalSignal(int sig) {
    if (activeTerminal.load() != nullptr) endwin();
    std::signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one takes effect on return, with the
    // default action; the parent process then sees a death by signal.
    std::raise(sig);
}

void OnExit() {
    if (Terminal* t = activeTerminal.load()) t->Close();
}

void InstallHandlers() {
    if (handlersInstalled.exchange(true)) return;
    for (int sig : SignalsRestored) {
        struct sigaction sa {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    std::atexit(OnExit);
}

// PC colour numbers (blue first) to curses colour numbers (red first).
constexpr std::array<short, 8> CursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Bright colours get pairs of their own with sixteen colours: (15, 7) is 1 + 112 + 15 = 128, the
// highest number, so Open asks for more than 128 pairs. With eight, bit 3 of fg is dropped and
// (15, 7) gives 56 + 7 = 63.
short PairNumber(int fg, int bg, bool sixteen) {
    return static_cast<short>(sixteen ? 1 + bg * 16 + fg : bg * 8 + (fg & 7));
}

// What stands for a code page 437 byte without Unicode: line drawing and a few symbols
// from the alternate character set, ASCII as it is, anything else a neutral mark.
chtype NarrowChar(std::uint8_t c) {
    if (c >= 32 && c < 127) return c;
    // Curses fills in the ACS_ values when newterm sets up the terminal, so this must not run
    // earlier. Double and mixed lines fold into single ones: 201 and 218 give the same corner.
    switch (c) {
    case 0: case 255: return ' ';
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 191: case 187: case 184: case 183: return ACS_URCORNER;
    case 192: case 200: case 212: case 211: return ACS_LLCORNER;
    case 217: case 188: case 190: case 189: return ACS_LRCORNER;
    case 195: case 204: case 198: case 199: return ACS_LTEE;
    case 180: case 185: case 181: case 182: return ACS_RTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: case 220: case 221: case 222: case 223: return ACS_BLOCK;
    case 24: case 30: return ACS_UARROW;
    case 25: case 31: return ACS_DARROW;
    case 26: case 16: return ACS_RARROW;
    case 27: case 17: return ACS_LARROW;
    case 248: return ACS_DEGREE;
    case 241: return ACS_PLMINUS;
    case 249: case 250: case 7: return ACS_BULLET;
    case 254: return ACS_BLOCK;
    case 243: return ACS_LEQUAL;
    case 242: return ACS_GEQUAL;
    case 227: return ACS_PI;
    case 156: return ACS_STERLING;
    default: return '?';
    }
}

}  // namespace

bool HaveTerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

std::unique_ptr<Terminal> OpenTerminal(std::string& error) {
    if (!HaveTerminal()) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    return Terminal::Open(STDIN_FILENO, STDOUT_FILENO, "", error);
}

void SuspendTerminal() {
    if (Terminal* t = activeTerminal.load()) t->Suspend();
}

void ResumeTerminal() {
    if (Terminal* t = activeTerminal.load()) t->Resume();
}

std::unique_ptr<Terminal> Terminal::Open(int inFd, int outFd, const std::string& termType, std::string& error) {
    if (activeTerminal.load() != nullptr) {
        error = "a terminal is already open";
        return nullptr;
    }
    const char* type = termType.empty() ? std::getenv("TERM") : termType.c_str();
    if (type == nullptr || *type == '\0') {
        error = "TERM is not set";
        return nullptr;
    }
    std::unique_ptr<Terminal> t(new Terminal());
    // The locale has to be set before both nl_langinfo and newterm, which take the character set
    // from it.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    t->utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

    t->outFd_ = outFd;
    // The streams get duplicates, so that fclose in the destructor leaves the caller's descriptors
    // open. CheckSize uses outFd itself, which must therefore stay open as long as the Terminal is
    // in use.
    const int outCopy = ::dup(outFd), inCopy = ::dup(inFd);
    t->outFile_ = outCopy >= 0 ? ::fdopen(outCopy, "w") : nullptr;
    t->inFile_ = inCopy >= 0 ? ::fdopen(inCopy, "r") : nullptr;
    if (t->outFile_ == nullptr || t->inFile_ == nullptr) {
        if (t->outFile_ == nullptr && outCopy >= 0) ::close(outCopy);
        if (t->inFile_ == nullptr && inCopy >= 0) ::close(inCopy);
        error = "cannot open the terminal's streams";
        return nullptr;  // the destructor closes what was opened
    }
    InstallHandlers();
    use_tioctl(TRUE);
    SCREEN* screen = newterm(type, t->outFile_, t->inFile_);
    if (screen == nullptr) {
        error = std::string("unknown terminal type \"") + type + "\"";
        return nullptr;
    }
    t->screen_ = screen;
    t->open_ = true;
    activeTerminal.store(t.get());

    // In raw mode Ctrl-C arrives as byte 3 and raises no signal; nonl keeps Enter a carriage
    // return (13), and meta keeps the eighth bit, which UTF-8 input needs.
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // escape sequences are decoded by DecodeKey
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    // On a terminal of exactly 80 x 25 the last cell is the bottom right corner; writing there
    // must not scroll the picture up.
    scrollok(stdscr, FALSE);

    if (has_colors() && start_color() == OK && COLORS >= 8) {
        const bool sixteen = COLORS >= 16 && COLOR_PAIRS > 128;
        if (sixteen || COLOR_PAIRS >= 64) {
            t->colours_ = sixteen ? ColourMode::Sixteen : ColourMode::Eight;
            if (!sixteen) assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0 is black on black
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < (sixteen ? 16 : 8); ++fg) {
                    short pair = PairNumber(fg, bg, sixteen);
                    if (pair == 0) continue;
                    // Light blue, PC colour 9, becomes COLOR_BLUE (4) + 8 = 12.
                    short f = static_cast<short>(CursesColour[static_cast<std::size_t>(fg & 7)] + (fg & 8));
                    init_pair(pair, f, CursesColour[static_cast<std::size_t>(bg)]);
                }
        }
    }
    t->CheckSize();
    return t;
}

Terminal::~Terminal() {
    Close();
    if (outFile_ != nullptr) std::fclose(outFile_);
    if (inFile_ != nullptr) std::fclose(inFile_);
}

void Terminal::Close() {
    // Close may be called by the program, by OnExit and by the destructor; the flag lets the first
    // call alone do the work.
    if (!open_) return;
    open_ = false;
    if (!suspended_) {
        curs_set(1);
        endwin();
    }
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    std::fflush(outFile_);
    activeTerminal.store(nullptr);
}

void Terminal::Suspend() {
    if (!open_ || suspended_) return;
    def_prog_mode();
    curs_set(1);
    endwin();
    std::fflush(outFile_);
    suspended_ = true;
}

void Terminal::Resume() {
    if (!open_ || !suspended_) return;
    suspended_ = false;
    reset_prog_mode();
    // The program run in between may have changed the cursor; -1 makes Paint set it afresh.
    shownShape_ = -1;
    Paint(true);
}

// The new size is stored at once, so a change is reported a single time and a caller that gets
// true has to repaint. Open need not, because shownValid_ is still false and the first Paint draws
// the whole image. When the ioctl fails or reports zero, the size curses knows is used.
bool Terminal::CheckSize() {
    struct winsize ws {};
    int rows = LINES, cols = COLS;
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    if (rows == rows_ && cols == cols_) return false;
    if (rows != LINES || cols != COLS) resize_term(rows, cols);
    rows_ = rows;
    cols_ = cols;
    tooSmall_ = rows < ScreenHeight || cols < ScreenWidth;
    return true;
}

void Terminal::Present(const ScreenImage& image, int cursorCol, int cursorRow, CursorShape shape) {
    last_ = image;
    cursorCol_ = cursorCol;
    cursorRow_ = cursorRow;
    shape_ = shape;
    if (open_ && !suspended_) Paint(false);
}

void Terminal::ShowTooSmall() {
    erase();
    const std::string lines[] = {"Terminal too small", "needs 80 x 25,", "now " + std::to_string(cols_) + " x " +
                                                                             std::to_string(rows_) + "."};
    int row = 0;
    for (const std::string& l : lines) {
        if (row >= rows_) break;
        mvaddnstr(row++, 0, l.c_str(), cols_);
    }
    curs_set(0);
    shownShape_ = -1;
    refresh();
}

void Terminal::DrawCell(int col, int row, Cell cell) {
    // Bits 0-3 are the foreground, 4-6 the background and 7 blinking: 0x9E is blinking 14 on 1.
    const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (colours_) {
    case ColourMode::Sixteen: pair = PairNumber(fg, bg, true); break;
    case ColourMode::Eight:
        pair = PairNumber(fg, bg, false);
        if (fg & 8) attrs |= A_BOLD;
        break;
    // Attribute 0x70 gives reverse, 0x01 underline and 0x0F bold, while 0x07 stays plain. The pair
    // remains 0.
    case ColourMode::None:
        // Monochrome: light on dark is normal, dark on light reverse, blue underlined.
        if (bg != 0 && (fg & 7) == 0) attrs |= A_REVERSE;
        if ((fg & 7) == 1 && bg == 0) attrs |= A_UNDERLINE;
        if (fg & 8) attrs |= A_BOLD;
        break;
    }
    if (utf8_) {
        wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
        cchar_t cc;
        setcchar(&cc, wc, attrs, pair, nullptr);
        mvadd_wch(row - 1, col - 1, &cc);
    } else {
        mvaddch(row - 1, col - 1, NarrowChar(cell.ch) | attrs | COLOR_PAIR(pair));
    }
    ++cellsSent_;
}

void Terminal::Paint(bool everything) {
    if (CheckSize()) {
        everything = true;
        // A resize can leave the terminal's contents different from what curses remembers, so the
        // next refresh redraws it in full.
        clearok(curscr, TRUE);
    }
    if (tooSmall_) {
        // Forces a full drawing once the terminal is large enough again, since the message has
        // replaced the image.
        shownValid_ = false;
        ShowTooSmall();
        return;
    }
    if (everything || !shownValid_) {
        erase();
        for (int row = 1; row <= ScreenHeight; ++row)
            for (int col = 1; col <= ScreenWidth; ++col) DrawCell(col, row, last_.at(col, row));
    } else {
        for (int row = 1; row <= ScreenHeight; ++row)
            for (int col = 1; col <= ScreenWidth; ++col) {
                const Cell& c = last_.at(col, row);
                const Cell& s = shown_.at(col, row);
                if (c.ch != s.ch || c.attr != s.attr) DrawCell(col, row, c);
            }
    }
    shown_ = last_;
    shownValid_ = true;
    const int shape = static_cast<int>(shape_);
    if (shape != shownShape_) {
        if (shape_ == CursorShape::Hidden) curs_set(0);
        else if (shape_ == CursorShape::Insert) {
            if (curs_set(2) == ERR) curs_set(1);
        } else curs_set(1);
        shownShape_ = shape;
    }
    move(cursorRow_ - 1, cursorCol_ - 1);
    refresh();
}

void Terminal::Bell() {
    if (open_ && !suspended_) beep();
}

void Terminal::PushKey(std::uint8_t b) {
    if (queueLen_ == QueueSize) return;  // typed far ahead: the rest is dropped
    // With the head at 250 and 10 bytes queued, the next goes to 260 % 256 = 4.
    queue_[(queueHead_ + queueLen_) % QueueSize] = b;
    ++queueLen_;
}

void Terminal::DecodePending(bool final) {
    std::size_t at = 0;
    while (at < pendingLen_) {
        std::string_view rest(reinterpret_cast<const char*>(pending_) + at, pendingLen_ - at);
        DecodedKey d = DecodeKey(rest, final, utf8_);
        if (d.consumed == 0) break;
        // F12 gives 0 and 112; were the 0 queued alone, the reader would take the next key's byte
        // for a scan code. With one place free the key is dropped.
        if (QueueSize - queueLen_ >= d.key.count)  // a key is queued whole or not at all
            for (int i = 0; i < d.key.count; ++i) PushKey(d.key.bytes[i]);
        at += d.consumed;
    }
    if (at > 0) {
        std::memmove(pending_, pending_ + at, pendingLen_ - at);
        pendingLen_ -= at;
        pendingSince_ = std::chrono::steady_clock::now();
    }
}

// Reads what the terminal has sent, waiting up to waitMs for the first byte (0: none).
void Terminal::ReadAvailable(int waitMs) {
    wtimeout(stdscr, waitMs);
    for (;;) {
        const int ch = wgetch(stdscr);
        if (ch == ERR) break;
        if (ch == KEY_RESIZE) {
            Paint(true);
        } else if (ch >= 0 && ch < 256) {
            // The store below needs a free place; decoding as final relies on DecodeKey taking
            // something even from an incomplete sequence.
            if (pendingLen_ == PendingSize) DecodePending(true);
            if (pendingLen_ == 0) pendingSince_ = std::chrono::steady_clock::now();
            pending_[pendingLen_++] = static_cast<unsigned char>(ch);
        }
        wtimeout(stdscr, 0);
    }
    DecodePending(false);
    // A lone Esc stays pending after the first pass and is decoded as Esc once 40 ms have gone by.
    if (pendingLen_ > 0 && std::chrono::steady_clock::now() - pendingSince_ >= EscWait) DecodePending(true);
}

int Terminal::ReadKey() {
    while (queueLen_ == 0) {
        // Keys already queued are still handed out; after that a caller gets Esc instead of
        // waiting for input that cannot come.
        if (!open_ || suspended_) return Key::Esc;
        int wait = IdleWaitMs;
        if (pendingLen_ > 0) {
            auto left = EscWait - (std::chrono::steady_clock::now() - pendingSince_);
            // The cast cuts fractions off, so 1 is added: with 12.5 ms gone, 27.5 left becomes 27
            // + 1 = 28, and the read does not end just short of EscWait.
            wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
            // A late call can make this negative, and wtimeout would then wait without limit.
            if (wait < 1) wait = 1;
        }
        ReadAvailable(wait);
        if (queueLen_ == 0 && CheckSize()) Paint(true);
    }
    const std::uint8_t b = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % QueueSize;
    --queueLen_;
    return b;
}

bool Terminal::KeyPressed() {
    if (queueLen_ > 0) return true;
    if (!open_ || suspended_) return false;
    const auto now = CoarseClock::now();
    if (now - lastPoll_ < PollInterval) return false;
    lastPoll_ = now;
    ReadAvailable(0);
    return queueLen_ > 0;
}

}  // namespace kaldo
