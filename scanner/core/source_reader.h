// Reads a Pascal source file as text lines: LF or CR LF ends a line, a Ctrl-Z (26) ends
// the text as in DOS text files. A text that is valid UTF-8 and holds non-ASCII characters
// is read as its characters in code page 437, one column each; a character that code page
// 437 lacks is the byte Unmapped in the line, and the reader keeps the character for that
// column (the listing puts it back); a byte order mark before its first line is not part
// of the text. Any other text is read as code page 437 bytes. The
// characters of a line past its capacity (MaxSourceLine) are counted, not kept. Buffered; no allocation
// per line.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "scanner/core/long_text.h"

namespace kaldo {

using SourceLine = LongText<MaxSourceLine>;

// Stands in the line for a character that code page 437 lacks. A Ctrl-Z ends the text, so
// the byte never stands in a line for itself.
constexpr char Unmapped = 26;

class SourceReader {
public:
    SourceReader() = default;
    ~SourceReader() { Close(); }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Opens a host path for reading; false when it cannot be opened (errno tells why).
    bool Open(const std::string& hostPath);
    // Reads a descriptor opened for reading, which it then owns (closes); `seen` is what
    // fstat saw of it.
    void Open(int fd, const struct stat& seen);
    // Reads a text held in memory instead (tests, benchmarks); `text` must outlive the reading.
    void OpenMemory(std::string_view text);
    bool IsOpen() const { return fd_ >= 0 || inMemory_; }
    // Reads the next line into `line` (at most its capacity; the rest of the line is
    // skipped). False at the end of the text (nothing read). Throws std::ios_base::failure
    // when reading fails.
    bool ReadLine(SourceLine& line);
    // True when no further line can be read.
    bool AtEnd();
    void Close();

    // The text is read as UTF-8 (known from its first byte of 128 or more on).
    bool Utf8() const { return utf8_; }
    // The characters of the last line read that stand as Unmapped, by column (index 0 for
    // column 1), or nil when the line has none.
    const char32_t* Originals() const { return lineUnmapped_ ? originals_.get() : nullptr; }
    // Characters of the last line read that did not fit in it.
    std::size_t Overflow() const { return overflow_; }

private:
    bool Fill();
    // At the text's first byte of 128 or more, found at data_[at] (all before it ASCII):
    // whether the text is valid UTF-8 from there to its end (read ahead, then gone back).
    void Decide(std::size_t at);
    // The UTF-8 line collected in raw_ into `line`.
    void DecodeLine(SourceLine& line);

    int fd_ = -1;
    // A regular file's size when it was opened (-1 for any other file), the bytes read of
    // it so far, and whether the last piece read ended it.
    off_t size_ = -1, read_ = 0;
    bool lastPiece_ = false;
    std::unique_ptr<char[]> buf_;
    const char* data_ = nullptr;  // the buffer, or the text read from memory
    bool inMemory_ = false;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;  // the file or a Ctrl-Z has ended the text
    bool utf8_ = false;
    bool decided_ = false;  // the text's encoding is known (ASCII so far until it is)
    std::unique_ptr<char[]> ahead_;  // the rest of a file, read ahead to decide
    bool atStart_ = false;  // no line read yet: a UTF-8 text's byte order mark is skipped
    // A UTF-8 line's bytes before decoding (as many as its capacity can take), the
    // characters standing as Unmapped, and what did not fit.
    std::unique_ptr<char[]> raw_;
    std::size_t rawSize_ = 0, rawChars_ = 0;
    std::unique_ptr<char32_t[]> originals_;
    bool lineUnmapped_ = false;
    std::size_t overflow_ = 0;
};

}  // namespace kaldo
