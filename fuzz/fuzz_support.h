// Shared pieces of the fuzz targets: a private scratch directory that is the current
// directory of the fuzzing process, files written into it, and a headless console.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/headless.h"

namespace kaldo::fuzz {

void RemoveAllBut(std::initializer_list<std::string_view> keep);

// The process's scratch directory (created on first use, owner-only, made current, and
// removed with its files when the process exits normally; a crash leaves it for study).
// PATH is emptied so that nothing a run does can start a program (the spooler).
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kaldo-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        if (::chdir(pattern.c_str()) != 0) std::abort();
        ::setenv("PATH", "/nonexistent", 1);
        return pattern;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            RemoveAllBut({});
            if (::chdir("/") == 0) ::rmdir(dir.c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

inline void WriteFile(const std::string& name, const void* data, std::size_t size) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n <= 0) std::abort();
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}
inline void WriteFile(const std::string& name, std::string_view text) { WriteFile(name, text.data(), text.size()); }

// Removes every file of the scratch directory except the named fixtures, so that no run
// sees what an earlier one wrote.
inline void RemoveAllBut(std::initializer_list<std::string_view> keep) {
    DIR* d = ::opendir(".");
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool kept = false;
        for (std::string_view k : keep) kept = kept || k == name;
        if (!kept) ::unlink(e->d_name);
    }
    ::closedir(d);
}

// A console on a headless screen whose keyboard answers from a script.
struct FuzzConsole {
    explicit FuzzConsole(std::string keys = {}, int fallbackKey = 'Y', bool pollSeesKeys = false)
        : keys(std::move(keys), fallbackKey, pollSeesKeys) {
        con.display = &display;
        con.keys = &this->keys;
        DetectVideo(con);
    }
    FuzzConsole(const FuzzConsole&) = delete;
    FuzzConsole& operator=(const FuzzConsole&) = delete;

    HeadlessDisplay display;
    ScriptedKeys keys;
    Console con;
};

}  // namespace kaldo::fuzz

namespace kaldo::fuzz {

// Plays a script, then answers from a fixed set of keys for ever, in a fixed
// pseudo-random order (a strict rotation can meet a loop in step and never leave it).
// The default set (Return, Esc, "N") ends every editor (Return), window (Esc) and
// yes/no question (N) a run may open; a set such as "FYN" gives each kind of question an
// answer it takes. The poll sees the script only, so the stop prompt stays unasked.
class CyclingKeys : public KeySource {
public:
    explicit CyclingKeys(std::string keys, std::string cycle = "\r\x1bN")
        : script_(std::move(keys)), cycle_(std::move(cycle)) {}
    int ReadKey() override {
        if (next_ < script_.size()) return static_cast<unsigned char>(script_[next_++]);
        turn_ = turn_ * 1103515245u + 12345u;
        return static_cast<unsigned char>(cycle_[(turn_ >> 16) % cycle_.size()]);
    }
    bool KeyPressed() override { return next_ < script_.size(); }

private:
    std::string script_, cycle_;
    std::size_t next_ = 0;
    std::uint32_t turn_ = 1;
};

}  // namespace kaldo::fuzz
