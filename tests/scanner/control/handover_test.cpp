/*
 * Checks how a screen image, a cursor position and a parameter record pass from one process to
 * another through a file descriptor. The writing side fills an image and gets a descriptor, the
 * command-line words carry its number, and the reading side takes the contents back out. The tests
 * cover the round trip, the descriptors and offsets that must be refused, and the format of the
 * words.
 */
#include "console/handover.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace kaldo {
namespace {

// A cell's first byte is column plus row and its second the row, so swapped coordinates show up:
// (1,2) holds 3 and 2, (2,1) holds 3 and 1. Columns and rows count from 1.
ScreenImage Pattern() {
    ScreenImage s{};
    for (int row = 1; row <= ScreenHeight; ++row)
        for (int col = 1; col <= ScreenWidth; ++col)
            s.at(col, row) = Cell{static_cast<std::uint8_t>(col + row), static_cast<std::uint8_t>(row)};
    return s;
}

ParamBlock Record() {
    ParamBlock p{};
    // The bytes run 3, 10, 17 and so on. As 7 is odd, no value comes back within 256 bytes, so a
    // record read from a slightly wrong offset cannot compare equal.
    for (std::size_t i = 0; i < ParamBlockSize; ++i) RecordBytes(p)[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return p;
}

TEST(Handover, RoundTrip) {
    const ScreenImage screen = Pattern();
    const ParamBlock record = Record();
    std::string error;
    int fd = CreateHandover(screen, 33, 12, record, error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);  // the child inherits it

    ScreenImage gotScreen{};
    ParamBlock gotRecord{};
    int x = 0, y = 0;
    ASSERT_TRUE(ReadHandover(fd, HandoverRecordOffset, gotScreen, x, y, gotRecord));
    EXPECT_EQ(std::memcmp(&gotScreen, &screen, sizeof screen), 0);
    EXPECT_EQ(std::memcmp(&gotRecord, &record, ParamBlockSize), 0);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 12);

    // Sealed: nobody changes the image after it is filled.
    const char byte = 'Z';
    EXPECT_LT(::pwrite(fd, &byte, 1, HandoverRecordOffset), 0);
    EXPECT_NE(::ftruncate(fd, 10), 0);
    ::close(fd);
}

TEST(Handover, RefusesWhatIsNotAFilledImage) {
    ScreenImage screen{};
    ParamBlock record{};
    int x = 0, y = 0;

    // A descriptor that is not open.
    int closed = ::memfd_create("t", 0);
    ASSERT_GE(closed, 0);
    ::close(closed);
    // Nothing is opened between the close and this call, so the number cannot have been given to
    // another file.
    EXPECT_FALSE(ReadHandover(closed, HandoverRecordOffset, screen, x, y, record));
    EXPECT_FALSE(ReadHandover(-1, HandoverRecordOffset, screen, x, y, record));

    // A standard descriptor, even when it is a file large enough to hold an image.
    std::FILE* big = std::tmpfile();
    ASSERT_EQ(::ftruncate(::fileno(big), HandoverImageSize), 0);
    // The real standard input is kept aside and put back below, because later tests in the same
    // process share it.
    const int savedIn = ::dup(STDIN_FILENO);
    ASSERT_GE(::dup2(::fileno(big), STDIN_FILENO), 0);
    // The same file is refused as descriptor 0 and accepted under its own number in the next
    // check, so it is the number that decides here and not the content.
    EXPECT_FALSE(ReadHandover(STDIN_FILENO, HandoverRecordOffset, screen, x, y, record));
    EXPECT_TRUE(ReadHandover(::fileno(big), HandoverRecordOffset, screen, x, y, record));  // a plain file is fine
    ::dup2(savedIn, STDIN_FILENO);
    ::close(savedIn);
    std::fclose(big);

    // An object too short to hold the record.
    int shortFd = ::memfd_create("t", 0);
    ASSERT_EQ(::ftruncate(shortFd, HandoverRecordOffset + 1565), 0);
    EXPECT_FALSE(ReadHandover(shortFd, HandoverRecordOffset, screen, x, y, record));
    ::close(shortFd);

    // A pipe is not a memory object.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The pipe is empty and its write end is still open, so a plain read would wait for ever. The
    // refusal has to come without one.
    EXPECT_FALSE(ReadHandover(pipeFds[0], HandoverRecordOffset, screen, x, y, record));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    // An offset that would read the record out of the screen part.
    std::string error;
    int fd = CreateHandover(Pattern(), 1, 1, Record(), error);
    // The offset arrives as a number on the command line, so the reader must check it: 100 falls
    // inside the screen, and even one byte past the right place is refused.
    EXPECT_FALSE(ReadHandover(fd, 100, screen, x, y, record));
    EXPECT_FALSE(ReadHandover(fd, HandoverRecordOffset + 1, screen, x, y, record));
    ::close(fd);
}

TEST(Handover, CommandLineWordsAndNumbers) {
    // The descriptor is right-aligned in five places after one blank: 5 follows five blanks, 12345
    // follows one.
    EXPECT_EQ(HandoverCommandTail(5), "#KD5.50S     5 26304");
    EXPECT_EQ(HandoverCommandTail(8106), "#KD5.50S  8106 26304");
    EXPECT_EQ(HandoverCommandTail(12345), "#KD5.50S 12345 26304");

    struct Case {
        const char* word;
        bool ok;
        long value;
    } cases[] = {
        {"26304", true, 26304},    {"0", true, 0},           {"007", true, 7},
        {"2630A", false, 0},       {"", false, 0},           {"-5", false, 0},
        {"+5", false, 0},          {" 5", false, 0},         {"0x10", false, 0},
        {"99999999999", false, 0}, {"2147483648", false, 0}, {"2147483647", true, 2147483647},
    };
    for (const Case& c : cases) {
        // Only digits are taken, with leading zeros allowed and 2147483647 as the largest value,
        // even where long could hold more. The result is looked at only after a success, so a
        // refusal promises nothing about it.
        long v = -1;
        EXPECT_EQ(ParseHandoverNumber(c.word, v), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
}

}  // namespace
}  // namespace kaldo
