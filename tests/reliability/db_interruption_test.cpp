// The parameter database under interruption: every save and deletion is run in a child
// process that is killed at its first, second, third ... system call, until one run
// finishes. After every kill the database must be the old one or the new one, whole.
// Damaged databases are refused with a message and never written unasked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "driver/param_db.h"
#include "params/defaults.h"
#include "console/param_db.h"
#include "tests/scanner/control/control_fixture.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::ScratchDir;
using test::Slurp;
namespace fs = std::filesystem;

enum class Outcome { Finished, Killed, NoTracing };

// Runs `operation` in a traced child and kills it when it enters its k-th system call
// (k from 1), so that exactly the first k - 1 calls took effect.
// `call` receives the number of the system call the child was killed at.
Outcome RunKilledAtCall(int k, const std::function<void()>& operation, long& call) {
    const pid_t pid = ::fork();
    if (pid < 0) return Outcome::NoTracing;
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
        ::raise(SIGSTOP);
        operation();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return Outcome::NoTracing;  // tracing refused here
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int entries = 0;
    bool inCall = false;
    int pass = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
        pass = 0;
        if (::waitpid(pid, &status, 0) < 0) return Outcome::Finished;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return Outcome::Finished;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);  // a signal for the child: deliver it
            continue;
        }
        inCall = !inCall;
        if (inCall && ++entries == k) {
            user_regs_struct regs{};
            call = ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0 ? static_cast<long>(regs.orig_rax) : -1;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return Outcome::Killed;
        }
    }
}

std::string Image(const std::vector<ParamBlock>& records) {
    std::string s;
    for (const ParamBlock& r : records) s.append(reinterpret_cast<const char*>(RecordBytes(r)), ParamBlockSize);
    return s;
}

ParamBlock Record(std::string_view key, SourceListingMode listing) {
    ParamBlock r = DefaultParamBlock();
    r.recordKey = key;
    r.sourceListing = listing;
    return r;
}

void WriteImage(const std::string& path, const std::string& image) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
}

struct Interruption {
    const char* name;
    std::vector<ParamBlock> before, after;
    std::function<void(const std::string& path)> operation;
};

// Kills the operation at every system call in turn and checks the file after each.
void KillAtEveryCall(const ScratchDir& dir, const Interruption& c) {
    const std::string path = dir.path("KALDO.DB");
    const std::string before = Image(c.before), after = Image(c.after);
    int kills = 0;
    for (int k = 1; k < 10000; ++k) {
        WriteImage(path, before);
        long call = -1;
        const Outcome outcome = RunKilledAtCall(k, [&] { c.operation(path); }, call);
        if (outcome == Outcome::NoTracing) GTEST_SKIP() << "this system does not allow tracing a child";
        const std::string now = Slurp(path);
        EXPECT_TRUE(now == before || now == after)
            << c.name << ": killed at system call " << k << " the database holds " << now.size() << " bytes";
        // KALDO_TRACE_KILLS=1 prints each kill point and the state it left (the table of
        // docs/reliability.md).
        if (std::getenv("KALDO_TRACE_KILLS") && outcome == Outcome::Killed)
            std::printf("%s: before system call %d (number %ld): %s\n", c.name, k, call,
                        now == before ? "old" : now == after ? "new" : "MIXED");
        if (outcome == Outcome::Finished) {
            EXPECT_EQ(now, after) << c.name << ": the finished operation";
            break;
        }
        ++kills;
    }
    EXPECT_GT(kills, 3) << c.name;
    // Whatever an interrupted run left behind, the next run replaces it cleanly.
    WriteImage(path, before);
    c.operation(path);
    EXPECT_EQ(Slurp(path), after) << c.name << ": after the interrupted runs";
}

// The driver's deletion of slot `slot` as the selector leaves it: later keys move down.
void DeleteSlot(ParamDatabase& db, int slot) {
    db.deleteFlag = true;
    for (int k = slot; k + 1 < db.recordCount; ++k) {
        db.keys[k] = db.keys[k + 1];
        db.origin[k] = db.origin[k + 1];
    }
    db.keys[db.recordCount - 1].clear();
    --db.recordCount;
}

bool OpenAndLoad(ParamDatabase& db, const std::string& path) {
    std::string error;
    return OpenDatabaseFile(db, path, error) && LoadDatabaseKeys(db, error) == DbLoad::Ok;
}

TEST(DatabaseInterruption, EveryKillLeavesTheOldOrTheNewDatabase) {
    ScratchDir dir;
    const ParamBlock system = Record("SYSTEM", SourceListingMode::Continuous);
    const ParamBlock work = Record("WORK", SourceListingMode::Procedural);
    const ParamBlock print = Record("PRINT", SourceListingMode::Off);
    ParamBlock system2 = system;
    system2.crossReference = CrossRefMode::Procedural;
    ParamBlock work2 = work;
    work2.detailLevel = 1;

    const Interruption cases[] = {
        {"a new database over an old one (seedparm --force)", {system, work}, {system2},
         [&](const std::string& path) {
             std::string error;
             WriteNewDatabase(path, system2, true, error);
         }},
        {"a deletion in the middle", {system, work, print}, {system, print},
         [](const std::string& path) {
             ParamDatabase db;
             if (!OpenAndLoad(db, path)) return;
             DeleteSlot(db, 1);
             std::string error;
             RewriteDatabase(db, error);
         }},
        {"a deletion of the last record", {system, work}, {system},
         [](const std::string& path) {
             ParamDatabase db;
             if (!OpenAndLoad(db, path)) return;
             DeleteSlot(db, 1);
             std::string error;
             RewriteDatabase(db, error);
         }},
        {"a save onto an existing record", {system, work}, {system, work2},
         [&](const std::string& path) {
             ParamDatabase db;
             if (OpenAndLoad(db, path)) WriteDatabaseRecord(db, 1, work2);
         }},
        {"a save that appends a record", {system}, {system, work},
         [&](const std::string& path) {
             ParamDatabase db;
             if (OpenAndLoad(db, path)) WriteDatabaseRecord(db, 1, work);
         }},
    };
    for (const Interruption& c : cases) KillAtEveryCall(dir, c);
}

// Files that are not a database the driver can use: a message on the start-up screen,
// the driver ends, and the file is exactly as it was. The batch reader refuses the same
// files with its own message.
TEST(DatabaseInterruption, DamagedDatabasesAreRefusedAndLeftAlone) {
    ScratchDir dir;
    const std::string one = Image({Record("SYSTEM", SourceListingMode::Continuous)});
    const std::string two = one + Image({Record("WORK", SourceListingMode::Procedural)});
    struct Case {
        const char* name;
        std::string image;
        const char* why;  // a part of the message that says what is wrong
    } cases[] = {
        {"an empty file", "", "empty"},
        {"a truncated last record", two.substr(0, two.size() - 100), "damaged"},
        {"a text file", std::string(5000, 'x'), "damaged"},
        {"one byte too many", one + "x", "damaged"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path("KALDO.DB");
        WriteImage(path, c.image);
        {
            test::HeadlessConsole hc;
            DriverState st(hc.con);
            st.soughtKey = "SYSTEM";
            EXPECT_EQ(OpenDatabase(st, path), DbOpenResult::Fatal) << c.name;
            EXPECT_NE(test::DumpScreen(hc.con).find(c.why), std::string::npos) << c.name;
            EXPECT_GE(hc.con.BeepCount, 1) << c.name;
        }
        const DbReadResult batch = ReadDatabase(path);
        EXPECT_FALSE(batch.ok) << c.name;
        EXPECT_NE(batch.message.find(c.why), std::string::npos) << c.name << ": " << batch.message;
        std::string error;
        EXPECT_FALSE(WriteNewDatabase(path, Record("SYSTEM", SourceListingMode::Off), false, error)) << c.name;
        EXPECT_EQ(Slurp(path), c.image) << c.name << ": never overwritten unasked";
    }
}

// More records than the key table holds: the driver says so at start, offers the first
// three, and keeps the others through a save, whole and in their places.
TEST(DatabaseInterruption, RecordsPastTheKeyTableAreAnnouncedAndKept) {
    ScratchDir dir;
    const std::string path = dir.path("KALDO.DB");
    for (int count : {4, 6}) {
        std::vector<ParamBlock> records{Record("SYSTEM", SourceListingMode::Continuous)};
        for (int n = 1; n < count; ++n) records.push_back(Record("R" + std::to_string(n), SourceListingMode::Procedural));
        WriteImage(path, Image(records));
        test::HeadlessConsole hc;
        DriverState st(hc.con);
        st.soughtKey = "SYSTEM";
        ASSERT_EQ(OpenDatabase(st, path), DbOpenResult::Ok);
        EXPECT_NE(test::DumpScreen(hc.con).find("KALDO.DB holds " + std::to_string(count) +
                                                " records: only the first 3 can be chosen."),
                  std::string::npos);
        EXPECT_EQ(st.db.recordCount, 3);
        EXPECT_EQ(Slurp(path), Image(records)) << "loading writes nothing";
        records[1].detailLevel = 2;
        ASSERT_TRUE(WriteDatabaseRecord(st.db, 1, records[1]));
        EXPECT_EQ(Slurp(path), Image(records));
    }
}

}  // namespace
}  // namespace kaldo
