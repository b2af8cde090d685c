// Test rig for the driver's side windows: a driver on a headless console whose keyboard
// plays a script and keeps the screen (and cursor) as it stood when each key was read, so
// a test can look inside a window after it has closed. A script that runs out throws, so
// a window that will not close fails the test instead of hanging it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "driver/driver_state.h"
#include "params/defaults.h"

namespace kaldo::test {

inline std::string Ext(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }
inline const std::string kLeft = Ext(Key::Left), kRight = Ext(Key::Right), kUp = Ext(Key::Up),
                         kDown = Ext(Key::Down), kHome = Ext(Key::Home), kEnd = Ext(Key::End),
                         kDel = Ext(Key::Del), kIns = Ext(Key::Ins), kPgUp = Ext(Key::PgUp),
                         kPgDn = Ext(Key::PgDn), kCtrlLeft = Ext(Key::CtrlLeft),
                         kCtrlRight = Ext(Key::CtrlRight), kAltC = Ext(Key::AltC), kF2 = Ext(Key::F2);
constexpr char kEsc = 27, kEnter = 13, kBackspace = 8;

// What the screen showed when one key was read.
struct Shot {
    ScreenImage image;
    int cursorCol, cursorRow;  // screen coordinates
};

class RecordingKeys : public KeySource {
public:
    explicit RecordingKeys(const Console& con) : con_(con) {}
    void Push(std::string_view keys) { script_.append(keys); }
    int ReadKey() override {
        if (next_ >= script_.size()) throw std::runtime_error("key script used up");
        if (!afterPrefix_)
            shots_.push_back(Shot{con_.Video, con_.winLeft + con_.curX - 1, con_.winTop + con_.curY - 1});
        const auto c = static_cast<unsigned char>(script_[next_++]);
        afterPrefix_ = !afterPrefix_ && c == 0;
        return c;
    }
    bool KeyPressed() override { return false; }
    bool Exhausted() const { return next_ >= script_.size(); }
    const std::vector<Shot>& Shots() const { return shots_; }

private:
    const Console& con_;
    std::string script_;
    std::size_t next_ = 0;
    bool afterPrefix_ = false;
    std::vector<Shot> shots_;
};

// A driver with the default record on a headless console.
struct WindowRig {
    explicit WindowRig(bool colours = true) : display(colours), keys(con), st(con) {
        con.display = &display;
        con.keys = &keys;
        st.params = DefaultParamBlock();
        DetectVideo(con);
        st.colourDisplay = con.VideoType != 0;
        InitWindows(con, st.params);
    }
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    void Keys(std::string_view k) { keys.Push(k); }
    int Beeps() const { return con.BeepCount; }
    // The screen when the last key was read (for most windows: just before Esc).
    const Shot& Last() const { return keys.Shots().back(); }
    const Shot& At(std::size_t k) const { return keys.Shots().at(k); }

    HeadlessDisplay display;
    Console con;
    RecordingKeys keys;
    DriverState st;
};

inline std::string TextAt(const ScreenImage& img, int col, int row, int length) {
    std::string out;
    for (int c = col; c < col + length && c <= ScreenWidth; ++c) out.push_back(static_cast<char>(img.at(c, row).ch));
    return out;
}
inline std::uint8_t AttrOf(const ScreenImage& img, int col, int row) { return img.at(col, row).attr; }
inline std::uint8_t Attr(int fg, int bg) { return static_cast<std::uint8_t>((bg & 7) << 4 | (fg & 15)); }

// A private directory under /tmp (short, so its path fits the record's 40-character
// fields), removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string templ = "/tmp/kldw-XXXXXX";
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& rel, bool executable = false) const {
        const std::string p = path_ + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p) << "#!/bin/sh\n";
        if (executable) ::chmod(p.c_str(), 0755);
        return p;
    }
    std::string Dir(const std::string& rel) const {
        const std::string p = path_ + "/" + rel;
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::string path_;
};

// Sets PATH for one test and puts the old value back.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
        if (const char* old = ::getenv("PATH")) {
            had_ = true;
            old_ = old;
        }
        ::setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() {
        if (had_) ::setenv("PATH", old_.c_str(), 1);
        else ::unsetenv("PATH");
    }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace kaldo::test
