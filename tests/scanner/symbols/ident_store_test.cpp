// The identifier table on its own: a key, a position and a declaration context, no scan.
#include "scanner/symbols/ident_table.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "params/defaults.h"
#include "params/param_block.h"
#include "scanner/core/scan_memory.h"
#include "scanner/core/source_errors.h"

namespace kaldo::test {
namespace {

class RecordedErrors final : public IdentErrors {
public:
    void Report(int number) override { numbers.push_back(number); }
    std::vector<int> numbers;
};

class IdentStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearIdentTable(table);
        options = DefaultParamBlock();
        context.position = {3, 0};
        context.level = 1;
        context.currentUnit = &unit;
        context.unitOwnsEntries = true;
        context.scopeOwner = &unit;
        context.options = &options;
    }
    IdentEntry* Declare(std::string_view name, IdentClass c = IdentClass::Var) {
        IdentKeyText key;
        key.assign(name);
        context.written = name;
        IdentEntry* e = nullptr;
        DeclareIdent(store, key, KeyBucket(key, true), context, e, true);
        e->identClass = c;
        return e;
    }
    IdentEntry* Find(std::string_view name) {
        IdentKeyText key;
        key.assign(name);
        return LookUpIdent(store, key, KeyBucket(key, true));
    }
    IdentEntry* Reference(std::string_view name) {
        IdentKeyText key;
        key.assign(name);
        context.written = name;
        IdentEntry* found = Find(name);
        return RecordReference(store, key, KeyBucket(key, true), context, found, nullptr, found == context.routine);
    }

    IdentTable table;
    ScanMemory memory;
    RecordedErrors errors;
    IdentStore store{table, memory, errors};
    ParamBlock options{};
    IdentEntry unit{};
    DeclContext context;
};

// The context decides where an entry goes, what it owns, and when a second declaration of
// a name in one scope is an error.
TEST_F(IdentStoreTest, TheContextPlacesTheDeclarationAndDecidesOnDuplicates) {
    struct Case {
        const char* what;
        bool inFieldList, inUsesList, noDupCheck;
        bool error;
    };
    const Case cases[] = {
        {"a plain second declaration", false, false, false, true},
        {"in a field list", true, false, false, false},
        {"in a uses list", false, true, false, false},
        {"where duplicates are allowed", false, false, true, false},
    };
    for (const Case& c : cases) {
        context = DeclContext{};
        SetUp();
        errors.numbers.clear();
        IdentEntry* first = Declare("COUNT");
        EXPECT_EQ(first->ownerUnit, &unit) << c.what;
        EXPECT_EQ(first->enclosingRoutine, &unit) << c.what;
        EXPECT_EQ(first->declLine.line, 3) << c.what;
        context.inFieldList = c.inFieldList;
        context.inUsesList = c.inUsesList;
        context.noDupCheck = c.noDupCheck;
        Declare("COUNT");
        EXPECT_EQ(errors.numbers, c.error ? std::vector<int>{Err::AlreadyDeclared} : std::vector<int>{}) << c.what;
    }
}

// A routine's body at a higher level sees its own locals first and the outer names after.
TEST_F(IdentStoreTest, AnInnerLevelHidesAnOuterEntryOfTheSameName) {
    IdentEntry* outer = Declare("X");
    IdentEntry* proc = Declare("P", IdentClass::Procedr);
    context.level = 2;
    context.scopeOwner = proc;
    IdentEntry* inner = Declare("X");
    EXPECT_EQ(inner->level, 2);
    EXPECT_EQ(inner->enclosingRoutine, proc);
    EXPECT_EQ(Find("X"), inner);
    inner->active = false;  // the scope closes
    EXPECT_EQ(Find("X"), outer);
    EXPECT_EQ(Find("Y"), nullptr);
}

// A reference takes the context's position, mode and routine; a call of a routine from its
// own body is marked recursive; an unknown name is entered as undeclared at level 1.
TEST_F(IdentStoreTest, AReferenceRecordsWhereAndHowItWasMade) {
    IdentEntry* proc = Declare("P", IdentClass::Procedr);
    context.level = 2;
    context.scopeOwner = proc;
    context.routine = proc;
    context.position = {7, 1};
    context.refMode = RefMode::Use;
    ASSERT_EQ(Reference("P"), proc);
    const RefBlock& b = *proc->refs;
    ASSERT_EQ(b.count, 2);
    EXPECT_EQ(b.position[0].line, 7);
    EXPECT_EQ(b.routine[0], proc);
    EXPECT_TRUE(b.recursive[0]);
    EXPECT_TRUE(b.sameLevel[0]);

    IdentEntry* u = Reference("UNKNOWN");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->level, 1);
    EXPECT_EQ(u->declLine.line, 0);
    EXPECT_EQ(u->enclosingRoutine, &unit);
    EXPECT_EQ(u->refs->routine[0], proc);
}

// References are filtered by the scope options against the context's own unit.
TEST_F(IdentStoreTest, TheReferenceFilterTellsLocalFromRemoteEntriesByTheContext) {
    IdentEntry other{};
    IdentEntry* local = Declare("L");
    IdentEntry* remote = Declare("R");
    remote->ownerUnit = &other;
    options.variableScope = ScopeMode::Local;
    EXPECT_EQ(RefFilter(context, *local), RefRecording::Recorded);
    EXPECT_EQ(RefFilter(context, *remote), RefRecording::NotRecorded);
    options.variableScope = ScopeMode::Remote;
    EXPECT_EQ(RefFilter(context, *local), RefRecording::NotRecorded);
    EXPECT_EQ(RefFilter(context, *remote), RefRecording::Recorded);
}

}  // namespace
}  // namespace kaldo::test
