#include "scanner/core/source_reader.h"

#include <cstring>
#include <ios>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kaldo {

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
constexpr char CtrlZ = 26;

// The first line end or Ctrl-Z in [p, p + n), or p + n: one pass for both, sixteen bytes at
// a time where the machine allows (never reading past p + n).
const char* FindLineStop(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i nl = _mm_set1_epi8('\n'), z = _mm_set1_epi8(CtrlZ);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, z)));
        if (hits != 0) return p + i + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\n' || p[i] == CtrlZ) return p + i;
    return p + n;
}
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
        if (pos_ >= end_ && !Fill()) return true;  // last line without a line end
        const char* start = data_ + pos_;
        const std::size_t avail = end_ - pos_;
        const char* stop = FindLineStop(start, avail);
        const std::size_t seg = static_cast<std::size_t>(stop - start);
        line.append(std::string_view(start, seg));  // dropped past the capacity
        if (seg < avail && *stop == CtrlZ) {
            eof_ = true;
            pos_ = end_ = pos_ + seg;  // nothing after the Ctrl-Z is read
            return true;
        }
        pos_ += seg;
        if (seg < avail) {
            ++pos_;
            if (!line.empty() && line.view().back() == '\r') line.truncate(line.size() - 1);
            return true;
        }
    }
}

}  // namespace kaldo
