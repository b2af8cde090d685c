#include "scanner/core/source_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>

#include "console/cp437.h"
#include "console/file_io.h"

namespace kaldo {

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
constexpr char CtrlZ = 26;
static_assert(Unmapped == CtrlZ);
// A UTF-8 line's bytes kept for decoding: enough for a full line of 4-byte characters.
constexpr std::size_t RawRoom = SourceLine::Capacity * 4;

// The first byte of 128 or more in [p, p + n), or n.
std::size_t FirstHighByte(const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

// Characters in UTF-8 bytes: those that are not continuation bytes.
std::size_t CountChars(const char* p, std::size_t n) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) k += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return k;
}

// The first LF, CR or Ctrl-Z in [p, p + n), or p + n.
const char* FindLineStop(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\n' || p[i] == '\r' || p[i] == CtrlZ) return p + i;
    return p + n;
}
}  // namespace

bool SourceReader::Open(const std::string& hostPath) {
    Close();
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat seen {};
    if (::fstat(fd, &seen) != 0) seen.st_mode = 0;  // not known to be a regular file
    Open(fd, seen);
    return true;
}

void SourceReader::Open(int fd, const struct stat& seen) {
    Close();
    fd_ = fd;
    size_ = S_ISREG(seen.st_mode) ? seen.st_size : -1;
    read_ = 0;
    lastPiece_ = false;
    if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(BufferSize);  // only what was read there is looked at
    data_ = buf_.get();
    pos_ = end_ = 0;
    eof_ = false;
    utf8_ = decided_ = false;
    atStart_ = true;
}

void SourceReader::Decide(std::size_t at) {
    decided_ = true;
    Utf8Check check;
    auto add = [&check](const char* p, std::size_t n) {
        const void* z = std::memchr(p, CtrlZ, n);  // nothing after a Ctrl-Z is read
        check.Add(p, z ? static_cast<std::size_t>(static_cast<const char*>(z) - p) : n);
        return z == nullptr && !check.Failed();
    };
    bool more = add(data_ + at, end_ - at);
    if (more && fd_ >= 0 && !lastPiece_) {
        // The rest of the file, read ahead into a buffer of its own without moving the
        // file's position. A read that fails here fails again when the text gets there.
        if (!ahead_) ahead_ = std::make_unique_for_overwrite<char[]>(BufferSize);
        for (off_t from = read_; more;) {
            int err = 0;
            const std::size_t n = ReadFull(fd_, ahead_.get(), BufferSize, from, err);
            if (n == 0) break;
            more = add(ahead_.get(), n);
            if (n < BufferSize) break;  // the end, or a failed read
            from += static_cast<off_t>(n);
        }
    }
    utf8_ = check.Valid() && check.NonAscii();
    if (utf8_ && !raw_) {
        raw_ = std::make_unique_for_overwrite<char[]>(RawRoom);
        originals_ = std::make_unique_for_overwrite<char32_t[]>(SourceLine::Capacity);
    }
}

void SourceReader::OpenMemory(std::string_view text) {
    Close();
    inMemory_ = true;
    data_ = text.data();
    pos_ = 0;
    end_ = text.size();
    eof_ = false;
    utf8_ = decided_ = false;
    atStart_ = true;
    if (const std::size_t at = FirstHighByte(data_, end_); at < end_) Decide(at);
}

void SourceReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    inMemory_ = false;
    data_ = nullptr;
    pos_ = end_ = 0;
    eof_ = true;
    utf8_ = false;
}

bool SourceReader::Fill() {
    if (eof_ || fd_ < 0 || lastPiece_) {
        eof_ = true;
        return false;
    }
    const ssize_t n = ReadSome(fd_, buf_.get(), BufferSize);
    if (n < 0) throw std::ios_base::failure("error reading a source file");
    data_ = buf_.get();
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (end_ == 0) {
        eof_ = true;
        return false;
    }
    // A regular file read short and as far as its size when opened is at its end: no
    // further read is needed to see it (a file grown since fills the piece, one shrunk
    // since stops short of that size, and both are read on).
    read_ += static_cast<off_t>(n);
    lastPiece_ = size_ >= 0 && end_ < BufferSize && read_ >= size_;
    // Until a byte of 128 or more comes the text is ASCII, read alike either way; at the
    // first one the rest of the text decides.
    if (!decided_) {
        const std::size_t at = FirstHighByte(data_, end_);
        if (at < end_) Decide(at);
    }
    return true;
}

bool SourceReader::AtEnd() {
    if (pos_ < end_) return data_[pos_] == CtrlZ;
    return !Fill() || data_[pos_] == CtrlZ;
}

void SourceReader::DecodeLine(SourceLine& line) {
    const char* p = raw_.get();
    const std::size_t n = rawSize_;
    std::size_t i = 0, col = 0;
    for (; i < n && col < line.Capacity; ++col) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < 0x80) {
            line.s[col] = static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t u;
        i += DecodeUtf8(p + i, n - i, u);
        const int c = UnicodeToCp437High(u);
        if (c >= 0) {
            line.s[col] = static_cast<char>(c);
        } else {
            line.s[col] = Unmapped;
            originals_[col] = u;
            lineUnmapped_ = true;
        }
    }
    line.len = static_cast<std::uint16_t>(col);
    overflow_ = rawChars_ - col;
}

bool SourceReader::ReadLine(SourceLine& line) {
    line.clear();
    lineUnmapped_ = false;
    overflow_ = 0;
    if (AtEnd()) {
        eof_ = true;
        return false;
    }
    if (atStart_) {
        atStart_ = false;
        if (utf8_ && end_ - pos_ >= 3 && std::memcmp(data_ + pos_, "\xEF\xBB\xBF", 3) == 0) {
            pos_ += 3;
            if (AtEnd()) return true;  // nothing but the mark: one empty line
        }
    }
    // The line's bytes are kept in the line (code page 437) or for decoding (UTF-8);
    // `total` counts them, a final CR included.
    std::size_t total = 0;
    bool lastCr = false;
    rawSize_ = rawChars_ = 0;
    auto finish = [&](bool lineEnd) {
        if (lineEnd && lastCr) {  // CR LF
            --total;
            if (utf8_) {
                --rawChars_;
                if (rawSize_ == total + 1) --rawSize_;
            } else if (line.size() > total) {
                line.truncate(total);
            }
        }
        if (utf8_)
            DecodeLine(line);
        else
            overflow_ = total - line.size();
        return true;
    };
    for (;;) {
        if (pos_ >= end_) {
            const bool was = utf8_;
            if (!Fill()) return finish(lastCr);  // the last line, ended by a CR or by nothing
            // A CR that ended the last piece: a line end of its own unless an LF follows.
            if (lastCr && data_[pos_] != '\n') return finish(true);
            if (utf8_ != was) {  // decided as the piece came in: what the line holds is ASCII
                std::memcpy(raw_.get(), line.s, line.size());
                rawSize_ = line.size();
                rawChars_ = total;
            }
        }
        const char* start = data_ + pos_;
        const std::size_t avail = end_ - pos_;
        const char* stop = FindLineStop(start, avail);
        std::size_t seg = static_cast<std::size_t>(stop - start);
        // A CR ends the line by itself (as the compiler reads it) unless an LF follows; a CR
        // at the end of the piece stays with the line until the next byte is known.
        bool crEnd = false;
        if (seg < avail && *stop == '\r') {
            if (seg + 1 == avail || stop[1] == '\n') {
                ++seg;
                ++stop;
            } else {
                crEnd = true;
            }
        }
        if (seg != 0) {
            total += seg;
            lastCr = start[seg - 1] == '\r';
            if (!utf8_) [[likely]] {
                line.append(std::string_view(start, seg));  // counted, not kept, past the capacity
            } else {
                const std::size_t k = std::min(seg, RawRoom - rawSize_);
                std::memcpy(raw_.get() + rawSize_, start, k);
                rawSize_ += k;
                rawChars_ += CountChars(start, seg);
            }
        }
        if (crEnd) {
            pos_ += seg + 1;
            return finish(true);
        }
        if (seg < avail && *stop == CtrlZ) {
            eof_ = true;
            pos_ = end_ = pos_ + seg;  // nothing after the Ctrl-Z is read
            return finish(false);
        }
        pos_ += seg;
        if (seg < avail) {
            ++pos_;
            return finish(true);
        }
    }
}

}  // namespace kaldo
