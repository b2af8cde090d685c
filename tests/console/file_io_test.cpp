/*
 * Checks replacement files and the whole-buffer read and write helpers against real files in
 * scratch folders. A replacement runs Create, Write, then one ending: Commit, Close followed by
 * Abandon, or just destruction, which must clear away the temporary file. The tests judge it from
 * outside, by the destination's contents and the files left in the folder, and by the step and
 * error the object reports. The last test works on a bare descriptor, so it opens and closes the
 * file itself.
 */
#include "console/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/params/temp_dir.h"

namespace kaldo {
namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// How one replacement ends: committed, dropped before its rename, refused over an existing
// file, or left closed as a run stopped before its rename would leave it.
enum class End { Commit, Drop, NoReplace, Abandon };

TEST(ReplacementFile, EndsWithTheOldFileOrTheNewOneAndNoStrayFile) {
    struct Case {
        const char* what;
        End end;
        bool oldExists;
        std::string expected;   // the destination's contents afterwards ("" = missing)
        std::size_t files;      // files in the folder afterwards
        ReplacementFile::Step step;
    };
    const Case cases[] = {
        {"a new file", End::Commit, false, "new", 1, ReplacementFile::Step::None},
        {"over an old file", End::Commit, true, "new", 1, ReplacementFile::Step::None},
        {"dropped uncommitted", End::Drop, true, "old", 1, ReplacementFile::Step::None},
        {"refused over an old file", End::NoReplace, true, "old", 1, ReplacementFile::Step::Exists},
        {"created where none was", End::NoReplace, false, "new", 1, ReplacementFile::Step::None},
        {"abandoned before its rename", End::Abandon, true, "old", 2, ReplacementFile::Step::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.File("OUT.DAT");
        if (c.oldExists) Put(path, "old");
        {
            // The inner block ends the object's life before the folder is inspected. A drop has no
            // call of its own: the destructor is what removes its temporary file.
            ReplacementFile file;
            ASSERT_TRUE(file.Create(path));
            ASSERT_TRUE(file.Write("new", 3));
            ReplacementFile::Finish finish;
            finish.replace = c.end != End::NoReplace;
            switch (c.end) {
                case End::Commit: EXPECT_TRUE(file.Commit(finish)); break;
                case End::Drop: break;
                // The same call must go both ways: over an old file the row expects Exists, so
                // Commit must return false, and with no file it expects None, so Commit must
                // return true.
                case End::NoReplace: EXPECT_EQ(file.Commit(finish), c.step == ReplacementFile::Step::None); break;
                case End::Abandon:
                    // Close finishes the temporary file without renaming it and Abandon keeps the
                    // destructor from removing it, so the folder holds two files and OUT.DAT still
                    // reads old.
                    EXPECT_TRUE(file.Close(finish));
                    file.Abandon();
                    break;
            }
            EXPECT_EQ(file.failedStep(), c.step);
        }
        EXPECT_EQ(::access(path.c_str(), F_OK) == 0 ? Contents(path) : "", c.expected);
        EXPECT_EQ(dir.Names().size(), c.files);
    }
}

TEST(ReplacementFile, TakesTheModeTimeAndFixedTemporaryNameItIsGiven) {
    test::TempDir dir;
    const std::string path = dir.File("KALDO.DB"), temp = dir.File("KALDO.$$$");
    Put(temp, "stale");  // left by an interrupted run: replaced, never written through
    ReplacementFile file;
    ASSERT_TRUE(file.Create(path, temp));
    ASSERT_TRUE(file.Write("fresh", 5));
    ReplacementFile::Finish finish;
    finish.mode = 0640;
    // An old time, so a file stamped with the moment of writing cannot match by chance.
    finish.modified = 1000000000;
    ASSERT_TRUE(file.Commit(finish));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtime, 1000000000);
    EXPECT_EQ(Contents(path), "fresh");
    EXPECT_NE(::access(temp.c_str(), F_OK), 0);
}

TEST(ReplacementFile, NamesTheStepThatFailed) {
    ReplacementFile file;
    EXPECT_FALSE(file.Create("/nonexistent-folder/OUT.DAT"));
    EXPECT_EQ(file.failedStep(), ReplacementFile::Step::Create);
    EXPECT_EQ(file.error(), ENOENT);
    EXPECT_EQ(file.Describe(), "cannot create a file beside /nonexistent-folder/OUT.DAT: No such file or directory");
    EXPECT_FALSE(file.Write("x", 1));
}

TEST(FileIo, WholeReadsStopAtTheEndAndWholeWritesGoAtTheirOffset) {
    test::TempDir dir;
    const std::string path = dir.File("DATA");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteFull(fd, "abcdef", 6));
    // Offset 2 overwrites cd and leaves the rest: abcdef becomes abXYef.
    ASSERT_TRUE(WriteFull(fd, "XY", 2, 2));
    char buf[16] = {};
    int err = -1;
    EXPECT_EQ(ReadFull(fd, buf, sizeof buf, 0, err), 6u);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(std::string(buf, 6), "abXYef");
    EXPECT_EQ(ReadFull(fd, buf, 4, 4, err), 2u);  // short at the file's end
    ::close(fd);
    // A count of 0 alone could mean the file's end; err tells the closed descriptor apart.
    EXPECT_EQ(ReadFull(fd, buf, 4, 0, err), 0u);
    EXPECT_EQ(err, EBADF);
}

}  // namespace
}  // namespace kaldo
