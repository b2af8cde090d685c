// Shared pieces of the listing tests: a scan on a headless console whose listing goes
// to a memory stream or to a file standing in for the printer device, with a fixed
// clock, and readers for what was written.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/defaults.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"
#include "scanner/core/status_window.h"
#include "scanner/listing/page_writer.h"
#include "tests/support/clock_reading.h"
#include "tests/support/headless_console.h"

namespace kaldo::test {

inline std::tm FixedClock() { return ClockReading(1990, 12, 21, 9, 5, 7); }

inline constexpr std::string_view FixedDate = "Dec 21, 1990";
inline constexpr std::string_view FixedTime = " 9:05:07 AM";

// Splits a listing at CR LF; a trailing piece without CR LF is kept as the last line.
inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(at));
            break;
        }
        lines.emplace_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

struct ListingFixture {
    explicit ListingFixture(std::string keys = {}) : hc(std::move(keys), 'Y', false), scan(hc.con) {
        scan.Params = DefaultParamBlock();
        scan.hooks.clock = FixedClock;
        scan.hooks.message = [this](StatusKind, std::string_view line) { messages.emplace_back(line); };
        scan.run.inputPath = "/src/MAIN.PAS";
        scan.run.ScanActive = true;
        ResetPageState(scan);
        ResetListingLine(scan);
        DrawStatusWindow(scan);
        messages.clear();
        ToMemory();
    }
    ~ListingFixture() {
        if (memory) std::fclose(memory);
        std::free(buffer);
        if (!devicePath.empty()) std::filesystem::remove(devicePath);
    }
    ListingFixture(const ListingFixture&) = delete;
    ListingFixture& operator=(const ListingFixture&) = delete;

    // The column heading for the options as they are now.
    void Heading() { scan.run.columnHeading = BuildColumnHeading(scan.Params); }

    // The listing goes to a memory stream (as a listing file).
    void ToMemory() {
        memory = open_memstream(&buffer, &size);
        scan.run.output = memory;
        scan.run.outputBorrowed = true;
        scan.run.outputOpen = true;
        scan.run.outputKind = OutputKind::DiskFile;
    }

    // The listing goes to the printer on LPT1, whose device is an empty temporary file.
    void ToPrinterFile() {
        char name[] = "/tmp/kaldo-printer-XXXXXX";
        int fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd >= 0) ::close(fd);
        devicePath = name;
        ToPrinter(devicePath);
    }
    void ToPrinter(const std::string& device) {
        scan.run.output = nullptr;
        scan.run.outputBorrowed = false;
        scan.run.outputOpen = true;
        scan.run.outputKind = OutputKind::Printer;
        scan.run.printerDevice = device;
        scan.Params.printerPort = PrinterPort::LPT1;
    }

    // Everything written so far.
    std::string Output() {
        if (scan.run.outputKind == OutputKind::Printer) {
            if (scan.run.output) std::fflush(scan.run.output);
            std::ifstream in(devicePath, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        HandOnPendingOutput(scan.run);
        std::fflush(memory);
        return std::string(buffer, size);
    }
    std::vector<std::string> Lines() { return SplitLines(Output()); }

    // Text on the screen at a position of the status window (column 1, row 1 is screen
    // column 5, row 4).
    std::string At(int col, int row, int length) const { return ScreenText(hc.con, col + 4, row + 3, length); }

    bool Saw(std::string_view text) const {
        for (const auto& m : messages)
            if (m == text) return true;
        return false;
    }

    HeadlessConsole hc;
    ScanSession scan;
    std::vector<std::string> messages;
    std::FILE* memory = nullptr;
    char* buffer = nullptr;
    std::size_t size = 0;
    std::string devicePath;
};

}  // namespace kaldo::test
