// A unit's XREF file kept by a run's store is entered once and its entries are shared by
// the scans that use it: what each scan records against them stays its own, listings over
// several files and jobs are those of each file alone, and a file rewritten in between is
// read again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/scanner/control/batch_fixture.h"
#include "tests/scanner/control/xref_fixture.h"

namespace kaldo {
namespace {

using test::ListFiles;
using test::Outcome;
using test::ScratchDir;
using test::XrefScan;

// A kept file must be older than its time stamps' tick.
void LetTheTimeStampsSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

std::vector<int> Lines(const std::vector<std::pair<int, RefMode>>& refs) {
    std::vector<int> out;
    for (const auto& r : refs) out.push_back(r.first);
    return out;
}

TEST(SharedUnits, ScansShareTheEntriesAndKeepTheirOwnReferencesAndFlags) {
    ScratchDir dir;
    test::WriteUnit(dir, "util.pas",
                    "unit Util;\ninterface\nconst First = 1;\nvar Count: Integer;\n"
                    "procedure Bump;\nimplementation\nprocedure Bump; begin end;\nend.\n");
    dir.write("one.pas", "program One;\nuses Util;\nvar x: Integer;\nbegin\n  x := First;\n  Bump;\n  x := First;\nend.\n");
    dir.write("two.pas", "program Two;\nuses Util;\nbegin\n  Count := First;\nend.\n");
    LetTheTimeStampsSettle();

    XrefFileCache cache;
    XrefScan one, two;
    one.f.scan.hooks.xrefFiles = two.f.scan.hooks.xrefFiles = &cache;
    ASSERT_TRUE(one.Run("one.pas"));
    ASSERT_TRUE(two.Run("two.pas"));
    EXPECT_EQ(one.Errors(28) + two.Errors(28), 0);

    // One entry for both scans, of neither's own.
    const IdentEntry* first = one.Find("FIRST");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isShared);
    EXPECT_EQ(two.Find("FIRST"), first);
    EXPECT_EQ(two.Find("BUMP"), one.Find("BUMP"));
    EXPECT_EQ(one.OwnerName(first), "UTIL");

    // Each scan's references, recorded against the same entry.
    EXPECT_EQ(Lines(one.TableRefs(first)), (std::vector<int>{5, 7}));
    EXPECT_EQ(Lines(two.TableRefs(first)), (std::vector<int>{4}));
    EXPECT_EQ(Lines(one.TableRefs(one.Find("BUMP"))), (std::vector<int>{6}));
    EXPECT_TRUE(two.TableRefs(two.Find("BUMP")).empty());
    EXPECT_TRUE(one.TableRefs(one.Find("COUNT")).empty());
    EXPECT_EQ(Lines(two.TableRefs(two.Find("COUNT"))), (std::vector<int>{4}));
    EXPECT_EQ(first->refs, nullptr);  // nothing is written into the shared entry

    // The reference filter and visibility are each scan's.
    IdentEntry* count = const_cast<IdentEntry*>(one.Find("COUNT"));
    EXPECT_EQ(RefFilterOf(one.f.scan.ids, *count), RefRecording::Undecided);  // never referenced there
    EXPECT_EQ(RefFilterOf(two.f.scan.ids, *count), RefRecording::Recorded);
    SetActive(one.f.scan.ids, *count, false);
    EXPECT_EQ(one.Find("COUNT"), nullptr);
    EXPECT_EQ(two.Find("COUNT"), count);
    EXPECT_TRUE(count->active);
}

TEST(SharedUnits, AUnitRewrittenBetweenScansIsReadAgain) {
    ScratchDir dir;
    auto writeUnit = [&](std::string_view constant) {
        test::WriteUnit(dir, "util.pas",
                        "unit Util;\ninterface\nconst " + std::string(constant) + " = 1;\nimplementation\nend.\n");
    };
    dir.write("prog.pas", "program Prog;\nuses Util;\nbegin\nend.\n");
    XrefFileCache cache;
    writeUnit("First");
    LetTheTimeStampsSettle();
    XrefScan before;
    before.f.scan.hooks.xrefFiles = &cache;
    ASSERT_TRUE(before.Run("prog.pas"));
    ASSERT_NE(before.Find("FIRST"), nullptr);
    EXPECT_TRUE(before.Find("FIRST")->isShared);

    // Rewritten as a run that lists the unit does: the next scan sees the new file, and
    // the scan that took the old one keeps what it had.
    writeUnit("Second");
    XrefScan after;
    after.f.scan.hooks.xrefFiles = &cache;
    ASSERT_TRUE(after.Run("prog.pas"));
    EXPECT_EQ(after.Find("FIRST"), nullptr);
    ASSERT_NE(after.Find("SECOND"), nullptr);
    EXPECT_EQ(after.OwnerName(after.Find("SECOND")), "UTIL");
    EXPECT_NE(before.Find("FIRST"), nullptr);
    EXPECT_EQ(before.Find("SECOND"), nullptr);
}

// A unit the run itself writes is shared by the programs listed after it at once; written
// again, the programs after that take the new file; changed by another, it is read again.
TEST(SharedUnits, AUnitTheRunWritesIsSharedByTheProgramsAfterIt) {
    ScratchDir dir;
    XrefFileCache cache;
    auto writeUnit = [&](std::string_view constant) {
        dir.write("util.pas", "unit Util;\ninterface\nconst " + std::string(constant) + " = 1;\nimplementation\nend.\n");
        XrefScan writer;
        writer.f.scan.hooks.xrefFiles = &cache;
        writer.params().createXrefFile = YesNoOpt::Yes;
        ASSERT_TRUE(writer.Run("util.pas"));
    };
    dir.write("prog.pas", "program Prog;\nuses Util;\nbegin\nend.\n");
    struct Seen {
        bool first, second, shared;
        int unreadable;
    };
    auto read = [&] {
        XrefScan user;
        user.f.scan.hooks.xrefFiles = &cache;
        user.Run("prog.pas");
        const IdentEntry* any = user.Find("FIRST") != nullptr ? user.Find("FIRST") : user.Find("SECOND");
        return Seen{user.Find("FIRST") != nullptr, user.Find("SECOND") != nullptr, any != nullptr && any->isShared,
                    user.Errors(28)};
    };
    writeUnit("First");
    Seen s = read();
    EXPECT_TRUE(s.first && !s.second && s.shared);
    writeUnit("Second");
    s = read();
    EXPECT_TRUE(!s.first && s.second && s.shared);
    dir.write("UTIL.XRF", std::string(2 * IdentRecordSize, 'x'));
    EXPECT_EQ(read().unreadable, 1);
}

// Programs that reference the same identifiers of a used unit and of the standard units,
// each once and again, listed in one run, one after another and by several jobs: each
// file's listing is the listing of that file alone.
TEST(SharedUnits, ListingsOfOneRunAreThoseOfEachFileAlone) {
    ScratchDir dir;
    test::WriteUnit(dir, "util.pas",
                    "unit Util;\ninterface\ntype TItem = record Key: Integer end;\nvar Item: TItem;\n"
                    "procedure Bump(var n: Integer);\nimplementation\nprocedure Bump(var n: Integer); begin end;\nend.\n");
    dir.write("a.pas",
              "program A;\nuses Crt, Util;\nvar n: Integer;\nbegin\n  ClrScr;\n  Bump(n);\n  Item.Key := n;\n"
              "  WriteLn(Item.Key);\nend.\n");
    dir.write("b.pas", "program B;\nuses Util;\nbegin\n  with Item do Key := 2;\n  WriteLn(Key);\nend.\n");
    dir.write("c.pas", "program WriteLn;\nuses Crt;\nvar ClrScr: Integer;\nbegin\n  ClrScr := 1;\n  Write(ClrScr);\nend.\n");
    LetTheTimeStampsSettle();
    // Every scope, so that the used units' identifiers are listed with their references.
    const std::vector<std::string> options = {"-o", "*.LST", "-s", "crossReference=Comprehensive",
                                              "-s", "detailLevel=2", "-s", "procScope=All",
                                              "-s", "variableScope=All", "-s", "typeScope=All",
                                              "-s", "constantScope=All"};
    auto withFiles = [&](std::vector<std::string> files) {
        std::vector<std::string> words = options;
        words.insert(words.end(), files.begin(), files.end());
        return words;
    };
    std::map<std::string, std::string> alone;
    for (const char* f : {"a.pas", "b.pas", "c.pas"}) {
        const Outcome o = ListFiles(dir, withFiles({f}), 1);
        ASSERT_EQ(o.files.size(), 1u) << f;
        alone.insert(*o.files.begin());
    }
    ASSERT_EQ(alone.size(), 3u);
    for (const char* used : {"CLRSCR ", "BUMP ", "ITEM ", "WRITELN "})
        EXPECT_NE(alone["a.LST"].find(used), std::string::npos) << used;
    for (int jobs : {1, 3}) {
        const Outcome all = ListFiles(dir, withFiles({"a.pas", "b.pas", "c.pas"}), jobs);
        EXPECT_EQ(all.files, alone) << jobs << " jobs";
        // The same file again after the others.
        const Outcome again = ListFiles(dir, withFiles({"b.pas", "c.pas", "a.pas"}), jobs);
        EXPECT_EQ(again.files, alone) << jobs << " jobs";
    }
}

}  // namespace
}  // namespace kaldo
