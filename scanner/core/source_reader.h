// Reads a Pascal source file as text lines: LF or CR LF ends a line, a Ctrl-Z (26) ends
// the text as in DOS text files, and the characters of a line past its capacity are
// dropped. Buffered; no allocation per line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "params/pstr.h"

namespace kaldo {

using SourceLine = PStr<132>;

class SourceReader {
public:
    SourceReader() = default;
    ~SourceReader() { Close(); }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Opens a host path for reading; false when it cannot be opened.
    bool Open(const std::string& hostPath);
    // Reads a text held in memory instead (tests, benchmarks); `text` must outlive the reading.
    void OpenMemory(std::string_view text);
    bool IsOpen() const { return file_ != nullptr || inMemory_; }
    // Reads the next line into `line` (at most its capacity; the rest of the line is
    // skipped). False at the end of the text (nothing read). Throws std::ios_base::failure
    // when reading fails.
    bool ReadLine(SourceLine& line);
    // True when no further line can be read.
    bool AtEnd();
    void Close();

private:
    bool Fill();

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buf_;
    const char* data_ = nullptr;  // the buffer, or the text read from memory
    bool inMemory_ = false;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;  // the file or a Ctrl-Z has ended the text
};

}  // namespace kaldo
