/*
 * Passes a screen image, a cursor and a parameter record from one process to another through an
 * anonymous memory file. CreateHandover fills and seals it, and HandoverCommandTail puts its
 * descriptor number and the record's offset into text for the next program's command line. There
 * ParseHandoverNumber turns such words back into numbers, and ReadHandover uses them to copy the
 * contents out. Both sides rely on the same fixed offsets for screen and cursor.
 */
#include "console/handover.h"

#include "console/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kaldo {

namespace {

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t at) { return WriteFull(fd, data, size, at); }

bool ReadAllAt(int fd, void* data, std::size_t size, off_t at) {
    int err = 0;
    return ReadFull(fd, data, size, at, err) == size;
}

std::string RightAligned(long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*ld", width, value);
    return buf;
}

}  // namespace

int CreateHandover(const ScreenImage& screen, int cursorX, int cursorY, const ParamBlock& params, std::string& error) {
    // Not close-on-exec: the scanner started next inherits the descriptor.
    int fd = ::memfd_create("kaldo-handover", MFD_ALLOW_SEALING);
    if (fd < 0) {
        error = std::string("cannot create the hand-over memory: ") + std::strerror(errno);
        return -1;
    }
    std::uint8_t cursor[2] = {static_cast<std::uint8_t>(cursorX), static_cast<std::uint8_t>(cursorY)};
    // The size is set first, so the gap between the cursor and the record reads as zeros; the
    // seals come last because they bar any further write or resize, and F_SEAL_SEAL fixes the set
    // of seals itself.
    bool ok = ::ftruncate(fd, HandoverImageSize) == 0 && WriteAllAt(fd, &screen, sizeof screen, 0) &&
              WriteAllAt(fd, cursor, sizeof cursor, HandoverCursorOffset) &&
              WriteAllAt(fd, RecordBytes(params), ParamBlockSize, HandoverRecordOffset) &&
              ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0;
    if (!ok) {
        error = std::string("cannot fill the hand-over memory: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadHandover(int fd, long offset, ScreenImage& screen, int& cursorX, int& cursorY, ParamBlock& params) {
    // The standard descriptors are never the hand-over, even when one is a large file.
    if (fd <= STDERR_FILENO || offset < HandoverCursorOffset + 2 || ::fcntl(fd, F_GETFD) < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // With offset 26304 and a 1566-byte record, the file must hold at least 27870 bytes.
    if (st.st_size < offset + static_cast<long>(ParamBlockSize)) return false;
    // Read into locals first, so a failed read leaves the caller's variables as they were.
    ScreenImage image;
    std::uint8_t cursor[2];
    ParamBlock record;
    if (!ReadAllAt(fd, &image, sizeof image, 0) || !ReadAllAt(fd, cursor, sizeof cursor, HandoverCursorOffset) ||
        !ReadAllAt(fd, RecordBytes(record), ParamBlockSize, offset))
        return false;
    screen = image;
    cursorX = cursor[0];
    cursorY = cursor[1];
    params = record;
    return true;
}

std::string HandoverCommandTail(int fd) {
    return std::string(HandoverTag) + " " + RightAligned(fd, 5) + " " + RightAligned(HandoverRecordOffset, 5);
}

bool ParseHandoverNumber(std::string_view word, long& value) {
    // Ten digits are enough for INT32 max, 2147483647; a longer word is refused even when its
    // extra digits are leading zeros.
    if (word.empty() || word.size() > 10) return false;
    long v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > std::numeric_limits<std::int32_t>::max()) return false;
    value = v;
    return true;
}

}  // namespace kaldo
