// The parameter database file: loading the key table, refusing damaged files, record
// writes, and deletion through the "$$$" file, interrupted or not.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "driver/param_db.h"
#include "tests/driver/db_support.h"

namespace kaldo {
namespace {

using test::KeyedRecord;
using test::ScratchDatabase;

std::string Bytes(const std::vector<ParamBlock>& r) { return ScratchDatabase::Bytes(r); }

// Opening and loading are separate steps, and the key table is filled only by the second. A failed
// ASSERT returns from this helper alone, not from the calling test.
void Open(ParamDatabase& db, const ScratchDatabase& f) {
    std::string error;
    ASSERT_TRUE(OpenDatabaseFile(db, f.Path(), error)) << error;
    ASSERT_EQ(LoadDatabaseKeys(db, error), DbLoad::Ok) << error;
}

// The selector's deletion of slot i: the entries above move down one slot.
void DeleteSlot(ParamDatabase& db, std::size_t i) {
    for (std::size_t k = i; k + 1 < db.recordCount; ++k) {
        db.keys[k] = db.keys[k + 1];
        // The origin has to move with its key, because it ties the slot to its record in the file
        // even after the key has been edited.
        db.origin[k] = db.origin[k + 1];
    }
    db.keys[db.recordCount - 1].clear();
    --db.recordCount;
    db.deleteFlag = true;
}

// Sets a soft limit on the size of files this process writes, and lets writes past it
// fail with an error instead of a signal; both are put back afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // The signal is ignored before the limit is lowered, since its default action would end
        // the whole test run.
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        // Only the soft limit goes down. An unprivileged process may raise that again up to the
        // hard limit, but could not undo a lowered hard limit.
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    // The limit holds for the whole process, so tests keep this object in a small block and check
    // the files after it has ended.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

TEST(DatabaseFile, TemporaryNameIsCutAtTheFileNamesDot) {
    // Only a dot after the last slash counts, and of several the last one: "PARAMS.OLD.DB" keeps
    // ".OLD". Without a dot the ending is added. The directory stays the same, which a rename
    // needs, as it cannot cross file systems.
    struct Case {
        const char* name;
        const char* temp;
    } cases[] = {
        {"/home/u/KALDO.DB", "/home/u/KALDO.$$$"},
        {"/home/u.v/KALDO.DB", "/home/u.v/KALDO.$$$"},  // a dot in a directory stays there
        {"/home/u.v/KALDO", "/home/u.v/KALDO.$$$"},
        {"kaldo.db", "kaldo.$$$"},
        {"/data/PARAMS.OLD.DB", "/data/PARAMS.OLD.$$$"},
    };
    for (const Case& c : cases) EXPECT_EQ(TemporaryDatabaseName(c.name), c.temp) << c.name;
}

TEST(DatabaseFile, KeyTableMirrorsTheFirstThreeRecords) {
    // The table has three slots while the file may hold more. With four records recordCount stays
    // at 3 and fileRecords is 4, so the two must not be used for each other.
    struct Case {
        std::vector<std::string> keys;
        std::uint8_t count;
    } cases[] = {
        {{"SYSTEM"}, 1},
        {{"SYSTEM", "WIDE"}, 2},
        {{"SYSTEM", "WIDE", "NARROW"}, 3},
        {{"SYSTEM", "WIDE", "NARROW", "EXTRA"}, 3},
    };
    for (const Case& c : cases) {
        ScratchDatabase f;
        std::vector<ParamBlock> records;
        for (std::size_t i = 0; i < c.keys.size(); ++i) records.push_back(KeyedRecord(c.keys[i], std::uint8_t(i)));
        f.Write(records);
        ParamDatabase db;
        Open(db, f);
        EXPECT_EQ(db.recordCount, c.count);
        EXPECT_EQ(db.fileRecords, c.keys.size());
        // Goes over all slots, not just the filled ones, so that unused keys are known to be
        // empty.
        for (std::size_t i = 0; i < DatabaseSlots; ++i)
            EXPECT_EQ(db.keys[i].str(), i < c.count ? c.keys[i] : "") << "slot " << i;
        EXPECT_EQ(FindDatabaseKey(db, MakePStr<8>("WIDE")), c.count >= 2 ? 1 : -1);
        // Keys are compared by case.
        EXPECT_EQ(FindDatabaseKey(db, MakePStr<8>("wide")), -1);
    }
}

TEST(DatabaseFile, DamagedFileIsRefusedAndLeftAlone) {
    const std::string one = Bytes({KeyedRecord("SYSTEM", 1)});
    // The length must be a non-zero multiple of 1566. Zero divides evenly, so the empty file needs
    // its own check and message; 1566 + 10 = 1576 is what an append cut short leaves.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "KALDO.DB is empty: it holds no parameter record."},
        {"short", one.substr(0, 1000), "KALDO.DB is damaged: 1000 bytes are not whole 1566-byte records."},
        {"torn append", one + one.substr(0, 10), "KALDO.DB is damaged: 1576 bytes are not whole 1566-byte records."},
    };
    for (const Case& c : cases) {
        ScratchDatabase f;
        f.WriteBytes(c.bytes);
        ParamDatabase db;
        std::string error;
        // Opening succeeds even for a damaged file, as the length is judged only on loading.
        ASSERT_TRUE(OpenDatabaseFile(db, f.Path(), error)) << c.what;
        EXPECT_EQ(LoadDatabaseKeys(db, error), DbLoad::Damaged) << c.what;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(db.recordCount, 0);
        CloseDatabase(db);
        EXPECT_SAME_DATABASE(f.Contents(), c.bytes);
    }
}

TEST(DatabaseFile, WritesReplaceAndAppendWholeRecords) {
    ScratchDatabase f;
    f.Write({KeyedRecord("SYSTEM", 1)});
    ParamDatabase db;
    Open(db, f);
    ParamBlock wide = KeyedRecord("WIDE", 50);
    ParamBlock system = KeyedRecord("SYSTEM", 90);
    // The file holds one record, so index 1 is just past the end and appends. Index 0 then
    // replaces in place, and the order in the file follows the index, not the order of writing.
    ASSERT_TRUE(WriteDatabaseRecord(db, 1, wide));
    ASSERT_TRUE(WriteDatabaseRecord(db, 0, system));
    EXPECT_EQ(db.fileRecords, 2u);
    EXPECT_FALSE(WriteDatabaseRecord(db, 3, wide)) << "a record beyond the end would leave a hole";
    EXPECT_SAME_DATABASE(f.Contents(), Bytes({system, wide}));

    ParamBlock back{};
    ASSERT_TRUE(ReadDatabaseRecord(db, 1, back));
    EXPECT_SAME_DATABASE(Bytes({back}), Bytes({wide}));
    // Reading has no such allowance at the end: index 2 equals the record count and is refused.
    EXPECT_FALSE(ReadDatabaseRecord(db, 2, back));
}

TEST(DatabaseFile, FailedAppendIsCutOffAgain) {
    ScratchDatabase f;
    f.Write({KeyedRecord("SYSTEM", 1)});
    const std::string before = f.Contents();
    ParamDatabase db;
    Open(db, f);
    {
        // The first record takes 1566 bytes, so 434 bytes of the second still fit before the write
        // fails. Left in place, they would make the next load report a damaged file.
        FileSizeLimit limit(2000);  // room for part of a second record only
        EXPECT_FALSE(WriteDatabaseRecord(db, 1, KeyedRecord("WIDE", 2)));
    }
    EXPECT_EQ(db.fileRecords, 1u);
    EXPECT_SAME_DATABASE(f.Contents(), before);
}

TEST(DatabaseRewrite, KeepsTheRemainingRecordsInOrder) {
    const ParamBlock r0 = KeyedRecord("SYSTEM", 1), r1 = KeyedRecord("WIDE", 2), r2 = KeyedRecord("NARROW", 3),
                     r3 = KeyedRecord("EXTRA", 4);
    struct Case {
        const char* what;
        std::vector<ParamBlock> before;
        // Each number refers to the table as the previous deletion left it, so {1, 1} removes WIDE
        // and then NARROW, which had moved down to slot 1.
        std::vector<std::size_t> deletions;  // slots, in the order the selector deletes them
        std::vector<ParamBlock> after;
    } cases[] = {
        {"two records, delete 1", {r0, r1}, {1}, {r0}},
        {"three records, delete 1", {r0, r1, r2}, {1}, {r0, r2}},
        {"three records, delete 2", {r0, r1, r2}, {2}, {r0, r1}},
        {"three records, delete 1 twice", {r0, r1, r2}, {1, 1}, {r0}},
        {"a fourth record is carried along", {r0, r1, r2, r3}, {1}, {r0, r2, r3}},
    };
    for (const Case& c : cases) {
        ScratchDatabase f;
        f.Write(c.before);
        ::chmod(f.Path().c_str(), 0640);
        ParamDatabase db;
        Open(db, f);
        for (std::size_t slot : c.deletions) DeleteSlot(db, slot);
        std::string error;
        ASSERT_TRUE(RewriteDatabase(db, error)) << c.what << ": " << error;
        EXPECT_SAME_DATABASE(f.Contents(), Bytes(c.after));
        EXPECT_FALSE(std::filesystem::exists(f.TempPath())) << c.what;
        struct stat st {};
        ::stat(f.Path().c_str(), &st);
        // The rewrite ends with a new file under the old name, so the mode has to be carried over
        // on purpose.
        EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what << ": the database keeps its mode";
        // Counts every record in the new file, including one that has no slot in the table: 3
        // after deleting one of four.
        EXPECT_EQ(db.fileRecords, c.after.size());
        // The reopened file is the new one: writing record 0 lands in it.
        ASSERT_TRUE(WriteDatabaseRecord(db, 0, r0));
        EXPECT_SAME_DATABASE(f.Contents(), Bytes(c.after));
    }
}

TEST(DatabaseRewrite, RenamedEntryIsNotLostWhenAnotherIsDeleted) {
    ScratchDatabase f;
    const ParamBlock r0 = KeyedRecord("SYSTEM", 1), r1 = KeyedRecord("WIDE", 2), r2 = KeyedRecord("NARROW", 3);
    f.Write({r0, r1, r2});
    ParamDatabase db;
    Open(db, f);
    // The new name exists only in the table. After the deletion slot 1 holds "SLIM" with the
    // origin of record 2. A rewrite that looked for records by key would find no "SLIM" in the
    // file and drop NARROW.
    db.keys[2].assign("SLIM");  // edited in the selector, then slot 1 deleted
    DeleteSlot(db, 1);
    std::string error;
    ASSERT_TRUE(RewriteDatabase(db, error)) << error;
    // The record is copied as the file has it, so it still carries its old key.
    EXPECT_SAME_DATABASE(f.Contents(), Bytes({r0, r2}));
}

TEST(DatabaseRewrite, InterruptionLeavesTheOldOrTheNewDatabaseWhole) {
    const ParamBlock r0 = KeyedRecord("SYSTEM", 1), r1 = KeyedRecord("WIDE", 2), r2 = KeyedRecord("NARROW", 3);
    // Stopped after the copy, the old database is complete and the full copy lies beside it.
    // Stopped after the rename, the new database is in place and the temporary name is gone.
    struct Case {
        RewriteStep step;
        std::vector<ParamBlock> database;
        bool tempLeft;
        // The next deletion takes slot 1 again. In the old database that is WIDE, leaving SYSTEM
        // and NARROW; in the new one it is NARROW, leaving SYSTEM alone.
        std::vector<ParamBlock> afterNextDeletion;
    } cases[] = {
        {RewriteStep::CopyWritten, {r0, r1, r2}, true, {r0, r2}},
        {RewriteStep::Renamed, {r0, r2}, false, {r0}},
    };
    for (const Case& c : cases) {
        ScratchDatabase f;
        f.Write({r0, r1, r2});
        {
            // This database lives only in the inner block, so the part below starts from the files
            // alone, as a new run would.
            ParamDatabase db;
            Open(db, f);
            DeleteSlot(db, 1);
            db.interruptAfter = c.step;
            std::string error;
            // The result is not checked, because what counts is the state of the files after the
            // stop.
            RewriteDatabase(db, error);
        }
        EXPECT_SAME_DATABASE(f.Contents(), Bytes(c.database));
        EXPECT_EQ(std::filesystem::exists(f.TempPath()), c.tempLeft);
        if (c.tempLeft) {
            EXPECT_EQ(ScratchDatabase::ReadAll(f.TempPath()), Bytes({r0, r2}));
        }

        // The next run opens whichever database is there, and a left-over rewrite file
        // does not stop the next deletion.
        ParamDatabase db;
        Open(db, f);
        EXPECT_EQ(db.recordCount, c.database.size());
        DeleteSlot(db, 1);
        std::string error;
        ASSERT_TRUE(RewriteDatabase(db, error)) << error;
        EXPECT_SAME_DATABASE(f.Contents(), Bytes(c.afterNextDeletion));
        EXPECT_FALSE(std::filesystem::exists(f.TempPath()));
    }
}

TEST(DatabaseRewrite, PlantedRewriteFileIsNeverWrittenThrough) {
    ScratchDatabase f;
    const ParamBlock r0 = KeyedRecord("SYSTEM", 1), r1 = KeyedRecord("WIDE", 2);
    f.Write({r0, r1});
    const std::string victim = f.Dir() + "/victim";
    std::ofstream(victim) << "keep me";
    // The temporary name is now a symbolic link to another file. Opening it for writing in the
    // usual way would follow the link and overwrite that file, so the rewrite must create a file
    // of its own.
    ASSERT_EQ(::symlink(victim.c_str(), f.TempPath().c_str()), 0);
    ParamDatabase db;
    Open(db, f);
    DeleteSlot(db, 1);
    std::string error;
    ASSERT_TRUE(RewriteDatabase(db, error)) << error;
    EXPECT_EQ(ScratchDatabase::ReadAll(victim), "keep me");
    // The database holds the kept record, so the link did not hinder the deletion either.
    EXPECT_SAME_DATABASE(f.Contents(), Bytes({r0}));
}

TEST(DatabaseRewrite, WriteErrorLeavesTheDatabaseAndRemovesTheRewriteFile) {
    ScratchDatabase f;
    const ParamBlock r0 = KeyedRecord("SYSTEM", 1), r1 = KeyedRecord("WIDE", 2), r2 = KeyedRecord("NARROW", 3);
    f.Write({r0, r1, r2});
    const std::string before = f.Contents();
    ParamDatabase db;
    Open(db, f);
    DeleteSlot(db, 1);
    std::string error;
    {
        // The two kept records need 3132 bytes, so the second one fails. The database itself is
        // longer than the limit, but the limit affects only writing.
        FileSizeLimit limit(2000);  // the rewrite file takes one record, not two
        EXPECT_FALSE(RewriteDatabase(db, error));
    }
    // The message has to name the file that could not be written, here the temporary one.
    EXPECT_NE(error.find("KALDO.$$$"), std::string::npos) << error;
    EXPECT_SAME_DATABASE(f.Contents(), before);
    EXPECT_FALSE(std::filesystem::exists(f.TempPath()));
    // After the failure the table in memory still lacks the deleted entry. Reloading from the
    // untouched file brings back all three keys, with WIDE in slot 1 again.
    ReloadDatabaseKeys(db);
    EXPECT_EQ(db.recordCount, 3);
    EXPECT_EQ(db.keys[1].str(), "WIDE");
}

}  // namespace
}  // namespace kaldo
