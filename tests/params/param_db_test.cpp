/*
 * Tests reading, searching and writing the parameter database, which is nothing but 1566-byte
 * records end to end. The two sides are kept apart: the read tests lay out the file's bytes with
 * Image and the write tests look at the raw bytes on disk, so a mistake shared by ReadDatabase and
 * WriteNewDatabase cannot cancel out. Failure tests check the message and also what is left: no
 * records handed out, an old file untouched, no temporary file in the folder.
 */
#include "console/param_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "params/defaults.h"
#include "tests/params/temp_dir.h"

namespace kaldo {
namespace {

ParamBlock Keyed(std::string_view key) {
    ParamBlock p = DefaultParamBlock();
    p.recordKey = key;
    return p;
}

std::vector<std::uint8_t> Image(const std::vector<ParamBlock>& records) {
    std::vector<std::uint8_t> bytes(records.size() * ParamBlockSize);
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

TEST(ReadDatabase, ReadsEveryRecordInFileOrder) {
    test::TempDir dir;
    auto bytes = Image({Keyed("SYSTEM"), Keyed("WIDE"), Keyed("short  ")});
    test::WriteBytes(dir.File("KALDO.DB"), bytes.data(), bytes.size());
    DbReadResult r = ReadDatabase(dir.File("KALDO.DB"));
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(std::memcmp(r.records.data(), bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(r.message.empty());

    // FindRecord answers with a pointer into the vector, so addresses are compared. Case and
    // trailing blanks count on neither side: SHORT finds the stored short with its two blanks, and
    // Wide with blanks finds WIDE. A mere beginning or an empty key finds nothing.
    EXPECT_EQ(FindRecord(r.records, "SYSTEM"), &r.records[0]);
    EXPECT_EQ(FindRecord(r.records, "wide"), &r.records[1]);
    EXPECT_EQ(FindRecord(r.records, "SHORT"), &r.records[2]);
    EXPECT_EQ(FindRecord(r.records, "Wide  "), &r.records[1]);
    EXPECT_EQ(FindRecord(r.records, "WID"), nullptr);
    EXPECT_EQ(FindRecord(r.records, ""), nullptr);
}

TEST(ReadDatabase, RefusesFilesThatAreNotWholeDatabases) {
    test::TempDir dir;
    auto two = Image({Keyed("SYSTEM"), Keyed("OTHER")});
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const std::string empty = dir.File("EMPTY.DB"), shortFile = dir.File("SHORT.DB"),
                      damaged = dir.File("DAMAGED.DB"), missing = dir.File("MISSING.DB");
    // Zero is a whole multiple of 1566, so an empty file needs a refusal of its own; 1000 is less
    // than one record, and 1566 + 10 leaves ten bytes after a good first record that still must
    // not be returned.
    test::WriteBytes(empty, two.data(), 0);
    test::WriteBytes(shortFile, two.data(), 1000);
    test::WriteBytes(damaged, two.data(), ParamBlockSize + 10);
    const Case cases[] = {
        {"missing", missing, "cannot open " + missing + ": No such file or directory"},
        {"empty", empty, empty + " is empty: it holds no parameter record"},
        {"short", shortFile,
         shortFile + " is damaged: its size of 1000 bytes is not a whole number of 1566-byte records"},
        {"damaged", damaged,
         damaged + " is damaged: its size of 1576 bytes is not a whole number of 1566-byte records"},
        {"directory", dir.path().string(), dir.path().string() + " is not a regular file"},
    };
    for (const Case& c : cases) {
        DbReadResult r = ReadDatabase(c.path);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.records.empty()) << c.name << ": a partial read must not be handed out";
        EXPECT_EQ(r.message, c.message) << c.name;
    }
}

TEST(ReadDatabase, ReportsAnUnreadableFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    test::TempDir dir;
    auto one = Image({Keyed("SYSTEM")});
    std::string db = dir.File("KALDO.DB");
    test::WriteBytes(db, one.data(), one.size());
    ::chmod(db.c_str(), 0);
    // Mode 0 shuts out the owner too, so the open itself fails.
    DbReadResult r = ReadDatabase(db);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "cannot open " + db + ": Permission denied");
}

TEST(WriteNewDatabase, WritesOneOwnerOnlyRecordAndNothingElse) {
    test::TempDir dir;
    std::string db = dir.File("KALDO.DB");
    std::string error;
    ParamBlock p = Keyed("SYSTEM");
    ASSERT_TRUE(WriteNewDatabase(db, p, false, error)) << error;
    std::string bytes = test::ReadBytes(db);
    ASSERT_EQ(bytes.size(), ParamBlockSize);
    EXPECT_EQ(std::memcmp(bytes.data(), &p, ParamBlockSize), 0);
    struct stat st {};
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"KALDO.DB"});
}

TEST(WriteNewDatabase, RefusesAnExistingFileUnlessToldToReplaceIt) {
    test::TempDir dir;
    std::string db = dir.File("KALDO.DB");
    // These eight bytes are no valid record: the refusal rests on the file being there, not on
    // what it holds.
    test::WriteBytes(db, "precious", 8);
    std::string error;
    EXPECT_FALSE(WriteNewDatabase(db, Keyed("SYSTEM"), false, error));
    EXPECT_EQ(error, db + " already exists");
    EXPECT_EQ(test::ReadBytes(db), "precious");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"KALDO.DB"});

    ASSERT_TRUE(WriteNewDatabase(db, Keyed("SYSTEM"), true, error)) << error;
    EXPECT_EQ(test::ReadBytes(db).size(), ParamBlockSize);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"KALDO.DB"});
}

TEST(WriteNewDatabase, FailsCleanlyWhereItCannotWrite) {
    test::TempDir dir;
    std::string error;
    std::string nowhere = dir.File("no/such/dir/KALDO.DB");
    // Leave to replace does not create folders, and the message names the missing folder rather
    // than the file.
    EXPECT_FALSE(WriteNewDatabase(nowhere, Keyed("SYSTEM"), true, error));
    EXPECT_EQ(error, "cannot create a temporary file in " + dir.File("no/such/dir") + ": No such file or directory");

    // Replacing a directory fails after the temporary file was written: it must go.
    std::filesystem::create_directory(dir.File("KALDO.DB"));
    std::filesystem::create_directory(dir.File("KALDO.DB/inside"));
    EXPECT_FALSE(WriteNewDatabase(dir.File("KALDO.DB"), Keyed("SYSTEM"), true, error));
    // Only the start is compared, since the system's own reason follows the colon.
    EXPECT_EQ(error.rfind("cannot replace " + dir.File("KALDO.DB") + ": ", 0), 0u) << error;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"KALDO.DB"});

    EXPECT_FALSE(WriteNewDatabase("", Keyed("SYSTEM"), true, error));
}

}  // namespace
}  // namespace kaldo
