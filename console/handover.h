// The launch hand-over between the driver and the scanner. The driver's "data image"
// travels in an inherited, sealed memory object: its 80 x 25 screen and cursor at offset 0
// (so the scanner's window opens over the driver's screen) and its ParamBlock at offset
// 26304. The scanner's command line names the object and the offset; no file name is
// involved that anyone else could plant or read.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "params/param_block.h"

namespace kaldo {

constexpr char HandoverTag[] = "#KD5.50S";
constexpr long HandoverRecordOffset = 26304;
// Layout of the image: 4000 bytes of screen, then the cursor column and row (1-based).
constexpr long HandoverCursorOffset = 4000;
constexpr long HandoverImageSize = HandoverRecordOffset + static_cast<long>(ParamBlockSize);
static_assert(HandoverCursorOffset + 2 <= HandoverRecordOffset);

// Driver side: fills a new memory object with the screen, cursor and record, seals it
// against any change and returns its descriptor, which a child started next inherits.
// Returns -1 with `error` set on failure.
int CreateHandover(const ScreenImage& screen, int cursorX, int cursorY, const ParamBlock& params, std::string& error);

// Scanner side: reads the image back. False when fd is a standard descriptor or not open,
// is not a memory object or regular file holding the record at `offset`, or cannot be
// read.
bool ReadHandover(int fd, long offset, ScreenImage& screen, int& cursorX, int& cursorY, ParamBlock& params);

// The scanner's command line after its program name: "#KD5.50S ", the descriptor
// right-aligned in 5, a space, and the offset right-aligned in 5.
std::string HandoverCommandTail(int fd);

// Converts one command-line word to a number as the scanner's intake does: decimal
// digits only (no sign, no blanks). False for anything else or a value above INT32 max.
bool ParseHandoverNumber(std::string_view word, long& value);

}  // namespace kaldo
