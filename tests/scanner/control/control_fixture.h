// Shared pieces of the run-sequence tests: a scratch directory that is the current
// directory while a test runs, and a scan on a headless console.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "params/defaults.h"
#include "scanner/control/scan_session.h"
#include "tests/support/headless_console.h"

namespace kaldo::test {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, made current for the test
// and removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "kaldo-control-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed";
        root_ = buf.data();
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }
    std::string path(std::string_view rel) const { return (root_ / rel).string(); }

    // Writes a file (and its directories), relative to the root.
    void write(std::string_view rel, std::string_view text = "program p;\nbegin\nend.\n") const {
        fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void mkdir(std::string_view rel) const { fs::create_directories(root_ / rel); }

private:
    fs::path root_, previous_;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scan over a headless console with the default record and every status message kept.
struct ScanFixture {
    explicit ScanFixture(std::string keys = {}) : hc(std::move(keys), 'Y', false), scan(hc.con) {
        scan.Params = DefaultParamBlock();
        scan.Params.dosPath.clear();
        scan.Params.activeDirectory.clear();
        scan.Params.outputFile.clear();
        scan.hooks.message = [this](StatusKind kind, std::string_view line) {
            messages.push_back({kind, std::string(line)});
        };
    }
    bool saw(std::string_view text) const {
        for (const auto& m : messages)
            if (m.second == text) return true;
        return false;
    }
    // Text on the screen at a position of the status window (column 1, row 1 is screen
    // column 5, row 4).
    std::string at(int col, int row, int length) const { return ScreenText(hc.con, col + 4, row + 3, length); }

    HeadlessConsole hc;
    ScanSession scan;
    std::vector<std::pair<StatusKind, std::string>> messages;
};

}  // namespace kaldo::test
