/*
 * Hands out a source text line by line, from a file read block by block or from memory, through
 * one window of unread characters: data_ from pos_ up to end_. ReadLine and AtEnd call Fill once
 * that window is used up. The text ends at its first Ctrl-Z or at its last character, whichever
 * comes first.
 */
#include "scanner/lexer/source_reader.h"

#include <cstring>
#include <ios>

namespace kaldo {

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
constexpr char CtrlZ = 26;
}  // namespace

bool SourceReader::Open(const std::string& hostPath) {
    Close();
    file_ = std::fopen(hostPath.c_str(), "rb");
    if (!file_) return false;
    // Read straight into our own buffer: the stream needs none (nor to look the file up for one).
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(BufferSize);  // only what fread put there is looked at
    data_ = buf_.get();
    pos_ = end_ = 0;
    eof_ = false;
    return true;
}

// The text is not copied, so it must outlive the reading.
void SourceReader::OpenMemory(std::string_view text) {
    Close();
    inMemory_ = true;
    data_ = text.data();
    pos_ = 0;
    end_ = text.size();
    eof_ = false;
}

void SourceReader::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    inMemory_ = false;
    data_ = nullptr;
    pos_ = end_ = 0;
    eof_ = true;
}

bool SourceReader::Fill() {
    // A text in memory has no file: its one window is all there is.
    if (eof_ || !file_) {
        eof_ = true;
        return false;
    }
    end_ = std::fread(buf_.get(), 1, BufferSize, file_);
    data_ = buf_.get();
    pos_ = 0;
    if (end_ == 0) {
        if (std::ferror(file_)) throw std::ios_base::failure("error reading a source file");
        eof_ = true;
        return false;
    }
    return true;
}

bool SourceReader::AtEnd() {
    if (pos_ < end_) return data_[pos_] == CtrlZ;
    return !Fill() || data_[pos_] == CtrlZ;
}

bool SourceReader::ReadLine(SourceLine& line) {
    line.clear();
    if (AtEnd()) {
        eof_ = true;
        return false;
    }
    for (;;) {
        // AtEnd found a character before the loop, so this line holds text even without a line
        // end.
        if (pos_ >= end_ && !Fill()) return true;  // last line without a line end
        const char* start = data_ + pos_;
        const std::size_t avail = end_ - pos_;
        const auto* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
        const std::size_t seg = nl ? static_cast<std::size_t>(nl - start) : avail;
        // Searched only up to the line end; a Ctrl-Z beyond it is met by the next call.
        if (const auto* z = static_cast<const char*>(std::memchr(start, CtrlZ, seg))) {
            line.append(std::string_view(start, static_cast<std::size_t>(z - start)));
            eof_ = true;
            pos_ = end_ = pos_ + static_cast<std::size_t>(z - start);  // nothing after the Ctrl-Z is read
            return true;
        }
        line.append(std::string_view(start, seg));  // dropped past the capacity
        pos_ += seg;
        if (nl) {
            ++pos_;
            // Tested on the collected line, since a block may end between "\r" and "\n".
            if (!line.empty() && line.view().back() == '\r') line.truncate(line.size() - 1);
            return true;
        }
    }
}

}  // namespace kaldo
