/*
 * Drives the identifier table through the scanner's own state: a test sets a key, a token kind, a
 * level and a position in scan, then calls the declare, find or reference functions and inspects
 * the entry that comes back. The fixture's helpers do that setting up, so what one call leaves in
 * scan.parse and scan.tok, the level above all, still holds for the next. Entries reach their
 * bucket chains through declarations or through references to unknown names, and references
 * collect in blocks hanging from the entry. Further tests cover the filter that decides which
 * references are kept, the memory given back and taken again, the limits that end in error 7, and
 * the record image of an entry.
 */
#include "scanner/symbols/ident_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/parser/ident_lookup.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "scanner/symbols/reserved_words.h"
#include "tests/scanner/lexer/scan_fixture.h"

namespace kaldo::test {
namespace {

class IdentTableTest : public ScanFixture {
protected:
    void SetUp() override {
        Start("");
        scan.tok.CurrentPosition = {2, 0};  // entries declared in the source
    }

    // The written form is set equal to the key here, so a test that wants another spelling has to
    // assign RawText after this call.
    void Key(std::string_view key, Token kind = Token::Ident) {
        scan.tok.IdentKey = key;
        scan.tok.RawText = key;
        scan.tok.TokenKind = kind;
    }
    IdentEntry* Declare(std::string_view key, int level, IdentClass c = IdentClass::Var) {
        Key(key);
        scan.parse.LexicalLevel = static_cast<std::int16_t>(level);
        IdentEntry* e = nullptr;
        // The class is stored only after DeclareIdent returns, so the declaration itself cannot go
        // by c. What it allows or marks comes from the scan.parse flags and from entries already
        // in the chain. When it returns an earlier entry, as for a forward routine's body, c
        // overwrites that entry's class.
        DeclareIdent(scan, e, true);
        e->identClass = c;
        return e;
    }
    IdentEntry* Find(std::string_view key, int level) {
        Key(key);
        scan.parse.LexicalLevel = static_cast<std::int16_t>(level);
        return FindIdent(scan, false);
    }
    // An unknown name is entered as undeclared and not answered with null, so a test for absence
    // has to use Find.
    IdentEntry* Reference(std::string_view key, int level) {
        Key(key);
        scan.parse.LexicalLevel = static_cast<std::int16_t>(level);
        return ReferenceIdent(scan);
    }
    // Names and levels of a bucket's chain in name order, as "NAME/level".
    std::vector<std::string> Chain(char first) {
        // Chains are put in name order on demand, so a walk that skipped this call could meet
        // recent entries out of place.
        OrderNames(scan);
        std::vector<std::string> out;
        for (IdentEntry* e = scan.ids.buckets[BucketOf(first)]; e; e = e->next)
            out.push_back(e->name.str() + "/" + std::to_string(e->level));
        return out;
    }
    static int RefCount(const IdentEntry* e) {
        int n = 0;
        // Slots are counted one by one because a block's count field stands one past the slots in
        // use: it reads 2 after one reference and 11 when ten slots are full.
        ForEachReference(*e, [&](const RefBlock&, int) { ++n; });
        return n;
    }
};

// A name is found whatever its key's storage holds past the text, at every length and
// for names equal in their first words.
TEST_F(IdentTableTest, LookupsSeeOnlyTheNamesText) {
    // Twenty letters, declared as every prefix from Q up to the whole string, so all names share
    // one bucket and each is the beginning of the next.
    const std::string full = "QWERTYUIOPASDFGHJKLZ";
    auto keyed = [&](std::size_t n, char filler) {
        Key(full.substr(0, n));
        // The filling comes after Key so that it overwrites whatever the assignment left past the
        // text. A comparison or hash that read beyond the name's length would see these bytes.
        for (std::size_t i = n; i < sizeof(scan.tok.IdentKey.s); ++i) scan.tok.IdentKey.s[i] = filler;
    };
    std::vector<IdentEntry*> made;
    for (std::size_t n = 1; n <= full.size(); ++n) {
        // Declaring uses lower-case fillers, from b at length 1 to u at length 20, and the lookups
        // below use none of these, so a match cannot rest on equal leftovers.
        keyed(n, static_cast<char>('a' + n % 26));
        scan.parse.LexicalLevel = 1;
        IdentEntry* e = nullptr;
        DeclareIdent(scan, e, true);
        made.push_back(e);
    }
    for (std::size_t n = 1; n <= full.size(); ++n) {
        for (char filler : {'\0', 'Q', '\xFF'}) {
            keyed(n, filler);
            EXPECT_EQ(FindIdent(scan, false), made[n - 1]) << n << " " << static_cast<int>(filler);
        }
    }
}

TEST_F(IdentTableTest, ChainsAreAlphabeticalWithTheInnermostOfEqualNamesFirst) {
    Declare("ABC", 1);
    Declare("AB", 1);
    Declare("X", 1);
    Declare("X", 3);
    // Level 2 is declared after level 3, so placing by recency alone would give X/2, X/3, X/1 and
    // fail. Level decides among equal names only: AA/2 stands before AB/1 because of its name.
    Declare("X", 2);
    Declare("AA", 2);
    Declare("B", 1);
    Declare("ABCD", 1);
    EXPECT_EQ(Chain('A'), (std::vector<std::string>{"AA/2", "AB/1", "ABC/1", "ABCD/1"}));
    EXPECT_EQ(Chain('X'), (std::vector<std::string>{"X/3", "X/2", "X/1"}));
}

TEST_F(IdentTableTest, InnerDeclarationHidesTheOuterUntilItsScopeCloses) {
    IdentEntry* outer = Declare("X", 1);
    IdentEntry* inner = Declare("X", 2);
    EXPECT_EQ(Find("X", 2), inner);
    // Closing a scope clears the flag and leaves the entry in its chain, so the lookup has to step
    // past X/2 to reach X/1.
    inner->active = false;
    EXPECT_EQ(Find("X", 2), outer);
    EXPECT_EQ(Find("Y", 2), nullptr);
}

TEST_F(IdentTableTest, SecondDeclarationInTheSameScopeIsError21) {
    Declare("X", 1);
    Declare("X", 2);  // another scope: no error
    // X/2 stands in front of X/1 in the chain, so the clash at level 1 is not with the first X a
    // walk meets.
    EXPECT_THROW(Declare("X", 1), ScanAbort);
    EXPECT_EQ(ListedError(), 21);
}

TEST_F(IdentTableTest, DuplicateCheckIsSkippedForFieldsUsesListsAndNames) {
    Declare("X", 1);
    // One flag is raised at a time and lowered before the next, so each declaration passes by its
    // own exemption. With all three down, another X at level 1 would be error 21 as in the test
    // above.
    scan.parse.InFieldList = true;
    EXPECT_NO_THROW(Declare("X", 1, IdentClass::RecFld));
    scan.parse.InFieldList = false;
    scan.parse.InUsesList = true;
    EXPECT_NO_THROW(Declare("X", 1));
    scan.parse.InUsesList = false;
    scan.parse.NoDupCheck = true;
    EXPECT_NO_THROW(Declare("X", 1));
}

TEST_F(IdentTableTest, BodyOfAForwardOrInterfaceRoutineReturnsTheEarlierEntry) {
    scan.tok.CurrentPosition = {3, 0};
    IdentEntry* fwd = Declare("P", 1, IdentClass::Procedr);
    fwd->isForward = true;
    scan.tok.CurrentPosition = {9, 0};
    IdentEntry* body = Declare("P", 1, IdentClass::Procedr);
    // The body completes the forward entry instead of adding a second one: the flag goes down, the
    // line moves from 3 to 9, and P's chain still holds a single P/1.
    EXPECT_EQ(body, fwd);
    EXPECT_FALSE(fwd->isForward);
    EXPECT_EQ(fwd->declLine, (SourcePosition{9, 0}));
    EXPECT_EQ(Chain('P'), (std::vector<std::string>{"P/1", "POINTER/0", "PORT/0", "PORTW/0"}));

    scan.parse.InInterface = true;
    // While InInterface is set, DeclareIdent marks the new entry as public and awaiting its body.
    // That mark lets the second declaration of Q at level 1 return the same entry where a
    // duplicate error would otherwise follow.
    IdentEntry* q = Declare("Q", 1, IdentClass::Functn);
    EXPECT_TRUE(q->awaitingBody && q->isPublic);
    scan.parse.InInterface = false;
    EXPECT_EQ(Declare("Q", 1, IdentClass::Functn), q);
}

TEST_F(IdentTableTest, NewEntryTakesTheScanState) {
    IdentEntry unit{};
    scan.parse.CurrentUnit = &unit;
    IdentEntry owner{};
    // The scope owners are indexed by lexical level, so slot 2 has to match the level set below
    // for the entry to get this owner.
    scan.parse.ScopeOwner[2] = &owner;
    scan.tok.farCalls = true;
    scan.tok.CurrentPosition = {12, 0};
    // The fields are set by hand because Key would make the written form equal to the key, and
    // this test needs Count beside COUNT.
    scan.tok.IdentKey = "COUNT";
    scan.tok.RawText = "Count";
    scan.tok.TokenKind = Token::Ident;
    scan.parse.LexicalLevel = 2;
    IdentEntry* e = nullptr;
    DeclareIdent(scan, e, true);
    EXPECT_EQ(e->name, "COUNT");
    EXPECT_EQ(Spelling(*e), "Count");
    EXPECT_EQ(e->ownerUnit, &unit);
    EXPECT_EQ(e->enclosingRoutine, &owner);
    EXPECT_EQ(e->level, 2);
    EXPECT_EQ(e->typeInitial, ' ');
    EXPECT_TRUE(e->isFar && e->active && e->xrefEnabled);
    EXPECT_EQ(e->declLine, (SourcePosition{12, 0}));
}

TEST_F(IdentTableTest, LabelsAndSymbolsGoToTheirBuckets) {
    // The token kind sends a label to the bucket read back through '@', whatever digit it starts
    // with. No level is set here, so 10/1 also shows that a started scan stands at level 1.
    Key("10", Token::Intgr);
    IdentEntry* label = nullptr;
    DeclareIdent(scan, label, true);
    EXPECT_EQ(Chain('@'), (std::vector<std::string>{"10/1"}));
    EXPECT_EQ(Chain('^').front(), "^B/0");
    EXPECT_EQ(Chain('\\').size(), 4u);
}

TEST_F(IdentTableTest, SymbolsAreFoundWhetherOnOrOff) {
    // For names in the two symbol buckets the active flag means on or off and not visible or
    // hidden, so the lookup must return an entry that is switched off.
    IdentEntry* r = Find("^R", 1);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->active);
    // An undefined conditional symbol is found too, so it is never entered twice.
    Key("\\DEBUG");
    IdentEntry* sym = ReferenceIdent(scan);
    sym->active = false;
    EXPECT_EQ(ReferenceIdent(scan), sym);
    // Four predefined symbols plus one DEBUG make five. The two references are the one that
    // entered the symbol and the one made after it was switched off.
    EXPECT_EQ(Chain('\\').size(), 5u);
    EXPECT_EQ(RefCount(sym), 2);
}

// Every eleventh reference opens a block. The blocks are read oldest first, a new
// reference goes to the newest, and an entry given back gives back all of them.
TEST_F(IdentTableTest, ReferencesFillBlocksInOrderAndGoBackWithTheirEntry) {
    // The line number serves as a serial number for each reference, so the positions read back
    // later show which slot and block it went to.
    auto referenceLines = [&](const char* name, std::uint16_t n) {
        for (std::uint16_t line = 1; line <= n; ++line) {
            scan.tok.CurrentPosition = {line, 0};
            Reference(name, 2);
        }
    };
    scan.tok.CurrentPosition = {1, 0};
    IdentEntry* v = Declare("V", 2);
    referenceLines("V", 11);
    const RefBlock* first = FirstRefBlock(*v);
    ASSERT_NE(first, nullptr);
    // The entry points to its newest block, while FirstRefBlock gives the oldest, so the two
    // differ as soon as a second block exists. Ten references fill the first and leave its count
    // at 11; the eleventh sits alone in the second, whose count is 2.
    ASSERT_NE(first, v->refs);  // two blocks
    EXPECT_EQ(first->count, 11);
    EXPECT_EQ(v->refs->count, 2);
    EXPECT_EQ(v->refs->position[0], (SourcePosition{11, 0}));

    referenceLines("V", 10);  // lines 1..10 again: the second block fills, a third opens
    ASSERT_EQ(FirstRefBlock(*v), first);
    EXPECT_EQ(first->position[0], (SourcePosition{1, 0}));
    const RefBlock* second = first->next;
    ASSERT_NE(second, v->refs);
    EXPECT_EQ(second->count, 11);
    EXPECT_EQ(second->position[0], (SourcePosition{11, 0}));
    EXPECT_EQ(second->position[1], (SourcePosition{1, 0}));
    EXPECT_EQ(second->next, v->refs);
    EXPECT_EQ(v->refs->count, 2);
    EXPECT_EQ(v->refs->position[0], (SourcePosition{10, 0}));
    // The blocks form a ring: the newest links back to the oldest. One pointer in the entry is
    // thus enough both to append at the end and to start reading at the beginning.
    EXPECT_EQ(v->refs->next, first);
    std::vector<int> lines;
    ForEachReference(*v, [&](const RefBlock& b, int k) { lines.push_back(b.position[k].line); });
    std::vector<int> expected;
    for (int line = 1; line <= 11; ++line) expected.push_back(line);
    for (int line = 1; line <= 10; ++line) expected.push_back(line);
    EXPECT_EQ(lines, expected);

    const std::size_t used = scan.memory.Used();
    // The entry must leave its chain before it is released, since its storage may be handed to the
    // next declaration while a chain still leads to it.
    UnlinkIdent(scan, v);
    ReleaseEntry(scan, v);
    EXPECT_EQ(scan.memory.Used(), used - sizeof(IdentEntry) - 3 * sizeof(RefBlock));
    IdentEntry* w = Declare("W", 2);
    referenceLines("W", 21);
    EXPECT_EQ(scan.memory.Used(), used);  // the entry and its three blocks taken again
    EXPECT_EQ(RefCount(w), 21);
    // Three steps from the oldest block lead back to it, so the ring was closed again over reused
    // blocks: ten, ten and one reference make 21.
    EXPECT_EQ(FirstRefBlock(*w)->next->next->next, FirstRefBlock(*w));
}

TEST_F(IdentTableTest, ReferenceSlotsRecordModeLevelAndRecursion) {
    IdentEntry routine{};
    ProcMapNode root{}, node1{}, node2{};
    root.entry = nullptr;
    scan.tok.CurrentPosition = {2, 0};
    IdentEntry* p = Declare("P", 1, IdentClass::Procedr);
    node2.entry = p;
    // The map is indexed by lexical level: level 1 has no routine, level 2 is the body of P, and
    // level 3 is a routine nested in P. The level given to Reference therefore also chooses the
    // routine that the slot records.
    scan.parse.ProcMap[1] = &root;
    scan.parse.ProcMap[2] = &node2;
    scan.parse.ProcMap[3] = &node1;
    node1.entry = &routine;
    scan.tok.CurrentPosition = {5, 0};

    Reference("P", 2);  // a call from its own scope
    scan.parse.refMode = RefMode::Assigned;
    Reference("P", 3);  // the function result assigned inside a nested routine
    scan.parse.refMode = RefMode::Use;
    Reference("P", 3);  // a recursive call from a nested routine

    ASSERT_NE(p->refs, nullptr);
    const RefBlock& b = *FirstRefBlock(*p);
    // Three references, so the count stands at 4.
    EXPECT_EQ(b.count, 4);
    // P is declared at level 1 but its body runs at level 2, and a reference made directly from
    // that body counts as the same level. From the nested routine at level 3 it does not.
    EXPECT_TRUE(b.sameLevel[0]);
    EXPECT_TRUE(b.recursive[0]);
    EXPECT_EQ(b.routine[0], p);
    EXPECT_FALSE(b.sameLevel[1]);
    EXPECT_EQ(b.mode[1], RefMode::Assigned);
    // Assigning the function result is not a call, so it is not marked recursive although P
    // encloses the routine. The third reference comes from the same place in Use mode and is
    // marked.
    EXPECT_FALSE(b.recursive[1]);
    EXPECT_EQ(b.routine[1], &routine);
    EXPECT_TRUE(b.recursive[2]);

    IdentEntry* v = Declare("V", 2);
    Reference("V", 2);
    Reference("V", 3);
    ASSERT_NE(v->refs, nullptr);
    // For a variable the comparison is with its own level: V is at 2, so the reference from 2
    // matches and the one from 3 does not.
    EXPECT_TRUE(FirstRefBlock(*v)->sameLevel[0]);
    EXPECT_FALSE(FirstRefBlock(*v)->sameLevel[1]);
}

// Slots hold a routine by its number in the table's list: numbers past one and two bytes
// name the right routine, and an entry numbered in an earlier run is numbered again.
TEST_F(IdentTableTest, ReferenceSlotsKeepTheirRoutineWhateverItsNumber) {
    // More than 65536, so the numbers run through one and two bytes and on into a third.
    constexpr int Routines = 70000;
    std::vector<IdentEntry*> routines;
    for (int i = 0; i < Routines; ++i) routines.push_back(Declare("R" + std::to_string(i), 1, IdentClass::Procedr));
    IdentEntry* v = Declare("V", 1);
    ProcMapNode node{};
    scan.parse.ProcMap[1] = &node;
    for (IdentEntry* r : routines) {
        // The map node is shared and changed before each reference, so a slot has to take the
        // routine at the time of the call and not keep hold of the node.
        node.entry = r;
        Reference("V", 1);
    }
    // A reference made outside any routine must read back as null, not as the routine numbered
    // last.
    node.entry = nullptr;
    Reference("V", 1);
    std::vector<IdentEntry*> seen;
    ForEachReference(*v, [&](const RefBlock& b, int k) { seen.push_back(b.routine[k]); });
    ASSERT_EQ(seen.size(), routines.size() + 1);
    EXPECT_EQ(seen.back(), nullptr);
    seen.pop_back();
    EXPECT_TRUE(seen == routines);

    // The next run's list starts again: the first routine referenced there takes the
    // number an entry of this run still holds.
    IdentEntry* first = routines[0];
    IdentEntry* other = routines[1];
    ClearIdentTable(scan);
    IdentEntry* w = Declare("W", 1);
    // The order is reversed on purpose. In the earlier run routines[0] was referenced first; here
    // routines[1] is, and takes that same number. If routines[0] then kept its old number, the
    // second slot would name the wrong routine.
    node.entry = other;
    Reference("W", 1);
    node.entry = first;
    Reference("W", 1);
    ASSERT_NE(w->refs, nullptr);
    EXPECT_EQ(w->refs->routine[0], other);
    EXPECT_EQ(w->refs->routine[1], first);
}

TEST_F(IdentTableTest, UndeclaredIdentifierAtLevel3IsEnteredAtLevel1) {
    IdentEntry unit{};
    scan.parse.CurrentUnit = &unit;
    scan.tok.CurrentPosition = {7, 0};
    IdentEntry* y = Reference("Y", 3);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->level, 1);
    EXPECT_EQ(y->identClass, IdentClass::Undefnd);
    EXPECT_EQ(y->declLine.line, 0);
    EXPECT_EQ(y->enclosingRoutine, &unit);
    EXPECT_EQ(RefCount(y), 1);
    EXPECT_EQ(FirstRefBlock(*y)->position[0], (SourcePosition{7, 0}));
    // Since the entry went in at level 1 and not at level 3, a reference from another level finds
    // it and adds to it instead of entering Y again.
    EXPECT_EQ(Reference("Y", 2), y);
    EXPECT_EQ(RefCount(y), 2);
}

TEST_F(IdentTableTest, PredefinedIdentifiersAreFoundButNotCrossReferenced) {
    IdentEntry* integer = Reference("INTEGER", 1);
    ASSERT_NE(integer, nullptr);
    EXPECT_EQ(integer->identClass, IdentClass::Type);
    EXPECT_EQ(integer->dataType, DataType::Integer);
    // No block is opened for an entry whose references are filtered out, so refs stays null.
    EXPECT_EQ(integer->refs, nullptr);
    EXPECT_EQ(integer->refFilter, RefRecording::NotRecorded);
}

TEST_F(IdentTableTest, FieldIsFoundOnlyThroughItsRecordOrAWith) {
    IdentEntry* var = Declare("NAME", 1);
    IdentEntry* rec = Declare("R", 1);
    rec->dataType = DataType::Record;
    // The flag lets a field share the name and level of a variable without error 21. It has to go
    // down again before ordinary declarations follow.
    scan.parse.InFieldList = true;
    IdentEntry* field = Declare("NAME", 1, IdentClass::RecFld);
    scan.parse.InFieldList = false;
    rec->fields = field;

    // The field was declared later at the same level and so stands in front of the variable in the
    // chain; the plain lookup has to step over members to reach the variable.
    EXPECT_EQ(Find("NAME", 1), var);
    // With a record as context the search is confined to its fields: NAME gives the field, and a
    // name it does not hold gives null.
    scan.parse.RecordContext = rec;
    EXPECT_EQ(Find("NAME", 1), field);
    EXPECT_EQ(Find("OTHER", 1), nullptr);
    scan.parse.RecordContext = nullptr;

    // WITH R DO ... Name: the field, with an implicit reference to R.
    scan.parse.WithDepth[1] = 1;
    scan.parse.WithCount[1][1] = 1;
    scan.parse.WithRecords.Store(1, 1, 1, rec, rec);
    EXPECT_EQ(Reference("NAME", 1), field);
    EXPECT_EQ(RefCount(rec), 1);
    EXPECT_EQ(RefCount(var), 0);
}

TEST_F(IdentTableTest, WithElementNamedLikeItsVariableDoesNotRecurse) {
    // Members are cross-referenced from this detail level on; below it the counts for F and the
    // field X would stay 0.
    scan.Params.detailLevel = 4;
    // WITH X.X DO ... F, where the record variable X has a record field X holding F.
    IdentEntry* x = Declare("X", 1);
    x->dataType = DataType::Record;
    scan.parse.InFieldList = true;
    IdentEntry* fx = Declare("X", 1, IdentClass::RecFld);
    IdentEntry* f = Declare("F", 1, IdentClass::RecFld);
    scan.parse.InFieldList = false;
    fx->dataType = DataType::Record;
    x->fields = fx;
    fx->fields = f;
    scan.parse.WithDepth[1] = 1;
    scan.parse.WithCount[1][1] = 1;
    // The element is the field X and the variable behind it is also named X, so looking the
    // element up by name inside the WITH could lead back to itself. One mention of F must give
    // exactly one reference each to F, the field and the variable.
    scan.parse.WithRecords.Store(1, 1, 1, fx, x);

    EXPECT_EQ(Reference("F", 1), f);
    EXPECT_EQ(RefCount(f), 1);
    EXPECT_EQ(RefCount(fx), 1);
    EXPECT_EQ(RefCount(x), 1);
    EXPECT_EQ(FirstRefBlock(*f)->withOwner[0], nullptr);  // reached through a field: the owner lookup stops there
}

TEST_F(IdentTableTest, WithOwnerIsTheVariableHoldingTheMember) {
    IdentEntry* v = Declare("V", 1);
    v->dataType = DataType::Record;
    scan.parse.InFieldList = true;
    IdentEntry* inner = Declare("INNER", 1, IdentClass::RecFld);
    IdentEntry* deep = Declare("DEEP", 1, IdentClass::RecFld);
    scan.parse.InFieldList = false;
    inner->dataType = DataType::Record;
    inner->fields = deep;
    v->fields = inner;
    scan.parse.WithDepth[1] = 1;
    scan.parse.WithCount[1][1] = 1;
    scan.parse.WithRecords.Store(1, 1, 1, v, nullptr);
    // The search goes down through nested records: DEEP lies in INNER, which lies in V, and the
    // answer is the variable at the top and not the record directly around it.
    EXPECT_EQ(FindWithOwner(scan, deep, 1), v);
    inner->isPointer = true;  // no descent through a pointer
    EXPECT_EQ(FindWithOwner(scan, deep, 1), nullptr);
    IdentEntry ctx{};
    // V still cannot reach DEEP through the pointer, so the owner returned here comes from
    // WithContext.
    scan.parse.WithContext = &ctx;
    EXPECT_EQ(FindWithOwner(scan, deep, 1), &ctx);
}

// One row of the filter's rules: an entry of this class, owned by the current unit or by another,
// under this option.
struct FilterCase {
    IdentClass identClass;
    bool local;
    ScopeMode option;  // the scope option that governs the class
    RefRecording expected;
};

class RefFilterRules : public IdentTableTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(RefFilterRules, FollowTheScopeOptions) {
    const FilterCase& c = GetParam();
    IdentEntry unit{}, other{};
    scan.parse.CurrentUnit = &unit;
    ParamBlock& o = scan.Params;
    // All scope options get the row's value, so a row need not say which of them its class is read
    // from.
    o.constantScope = o.typeScope = o.variableScope = o.procScope = o.labelScope = c.option;
    IdentEntry e{};
    e.identClass = c.identClass;
    // A declaration line and enabled text are preconditions of their own; without them a row could
    // come out as not recorded for a reason other than its option.
    e.declLine = {4, 0};
    e.xrefEnabled = true;
    e.ownerUnit = c.local ? &unit : &other;
    EXPECT_EQ(RefFilter(scan, e), c.expected);
}

using C = IdentClass;
using S = ScopeMode;
constexpr RefRecording No = RefRecording::NotRecorded, Yes = RefRecording::Recorded;
// Ownership is weighed against the option: a constant under Remote is recorded when another unit
// owns it and not when the current one does. Some classes differ: a foreign variable passes under
// All but a foreign VarParm does not, a label passes under Local but not under All, and
// conditional symbols and undeclared names pass even under None.
INSTANTIATE_TEST_SUITE_P(
    Scopes, RefFilterRules,
    ::testing::Values(FilterCase{C::Constnt, true, S::Remote, No}, FilterCase{C::Constnt, false, S::Remote, Yes},
                      FilterCase{C::TypedC, true, S::Local, Yes}, FilterCase{C::ScalVal, false, S::Local, No},
                      FilterCase{C::Type, true, S::LclPbl, Yes}, FilterCase{C::Var, false, S::All, Yes},
                      FilterCase{C::Var, true, S::None, No}, FilterCase{C::Procedr, true, S::LclPvt, Yes},
                      FilterCase{C::Functn, false, S::LclPvt, No}, FilterCase{C::FrmParm, true, S::Local, Yes},
                      FilterCase{C::VarParm, false, S::All, No}, FilterCase{C::Label, true, S::Local, Yes},
                      FilterCase{C::Label, true, S::All, No}, FilterCase{C::Unit, false, S::Remote, No},
                      FilterCase{C::Program, true, S::All, Yes}, FilterCase{C::CondSym, true, S::None, Yes},
                      FilterCase{C::Undefnd, false, S::None, Yes}));

TEST_F(IdentTableTest, MembersAreCrossReferencedFromDetailLevel4) {
    IdentEntry e{};
    e.identClass = IdentClass::RecFld;
    e.declLine = {4, 0};
    e.xrefEnabled = false;  // members pass whatever the include text's setting
    for (auto [level, scope, expected] :
         {std::tuple{3, S::All, No}, std::tuple{4, S::All, Yes}, std::tuple{5, S::Remote, Yes}, std::tuple{4, S::None, No}}) {
        // Detail level and variable scope must both allow it: level 3 fails even with All, and
        // level 4 fails with None.
        scan.Params.detailLevel = static_cast<std::uint8_t>(level);
        scan.Params.variableScope = scope;
        EXPECT_EQ(RefFilter(scan, e), expected) << level;
    }
}

TEST_F(IdentTableTest, NoDeclarationLineOrDisabledTextIsNotCrossReferenced) {
    IdentEntry e{};
    e.identClass = IdentClass::Var;
    e.xrefEnabled = true;
    // Each half breaks one condition and meets the other: first enabled text without a line, then
    // a line without enabled text.
    EXPECT_EQ(RefFilter(scan, e), No);  // line 0: from a unit XREF file or predefined
    e.declLine = {4, 0};
    e.xrefEnabled = false;
    EXPECT_EQ(RefFilter(scan, e), No);
}

TEST_F(IdentTableTest, ReleasedEntriesAreReused) {
    scan.tok.CurrentPosition = {2, 0};
    IdentEntry* v = Declare("V", 2);
    Reference("V", 2);
    ASSERT_NE(v->refs, nullptr);
    const std::size_t used = scan.memory.Used();
    UnlinkIdent(scan, v);  // the parser takes it out of its chain
    ReleaseEntry(scan, v);
    EXPECT_LT(scan.memory.Used(), used);
    IdentEntry* w = Declare("W", 2);
    // The new entry has the old address, so a pointer kept across a release silently names another
    // identifier. The reused entry must also start without the former references.
    EXPECT_EQ(w, v);
    EXPECT_EQ(w->name, "W");
    EXPECT_EQ(w->refs, nullptr);

    IdentEntry* p = Declare("P", 2, IdentClass::Procedr);
    UnlinkIdent(scan, p);
    ReleaseEntry(scan, p);  // the procedure map still refers to routines
    EXPECT_EQ(p->name, "P");
}

TEST_F(IdentTableTest, Error7WhenLessThan1000BytesWouldRemain) {
    // After A, B and C exactly 1000 bytes remain, which is still allowed; D would go below that.
    // The failed declaration must leave nothing behind in the chain, which the last lookup checks.
    scan.memory.SetBudget(scan.memory.Used() + 1000 + 3 * sizeof(IdentEntry));
    Declare("A", 1);
    Declare("B", 1);
    Declare("C", 1);
    EXPECT_THROW(Declare("D", 1), ScanAbort);
    EXPECT_EQ(ListedError(), 7);
    EXPECT_EQ(Find("D", 1), nullptr);
}

TEST_F(IdentTableTest, Error7ForAReferenceBlock) {
    scan.tok.CurrentPosition = {2, 0};
    Declare("A", 1);
    // The budget is set after the declaration and leaves exactly 1000 bytes, so opening even one
    // reference block crosses the limit.
    scan.memory.SetBudget(scan.memory.Used() + 1000);
    EXPECT_THROW(Reference("A", 1), ScanAbort);
    EXPECT_EQ(ListedError(), 7);
}

TEST_F(IdentTableTest, PredefinedEntriesHaveTheirClassesAndStates) {
    struct Want {
        const char* key;
        IdentClass c;
        bool active;
        std::uint16_t line;
    };
    for (const Want& w : {Want{"\\VER55", C::CondSym, true, 1}, Want{"\\CPU87", C::CondSym, true, 1},
                          Want{"^B", C::CondSym, false, 1}, Want{"^I", C::CondSym, true, 1},
                          Want{"^V", C::CondSym, true, 1}, Want{"TRUE", C::ScalVal, true, 0},
                          Want{"NIL", C::Constnt, true, 0}, Want{"TEXT", C::Type, true, 0},
                          Want{"PORTW", C::Var, true, 0}}) {
        IdentEntry* e = Find(w.key, 1);
        ASSERT_NE(e, nullptr) << w.key;
        EXPECT_EQ(e->identClass, w.c) << w.key;
        EXPECT_EQ(e->active, w.active) << w.key;
        EXPECT_EQ(e->declLine.line, w.line) << w.key;
        EXPECT_EQ(e->level, 0) << w.key;
    }
    EXPECT_TRUE(Find("NIL", 1)->isPointer);
    EXPECT_TRUE(Find("TEXT", 1)->isFile);
    EXPECT_TRUE(Find("MEM", 1)->isArray);
    ASSERT_NE(scan.ids.SelfEntry, nullptr);
    // SelfEntry must be the very entry in the chain, not a second one with the same name.
    EXPECT_EQ(scan.ids.SelfEntry, Find("SELF", 1));
    EXPECT_EQ(scan.ids.SelfEntry->dataType, DataType::Object);
}

TEST_F(IdentTableTest, RecordImageKeepsEveryValueField) {
    IdentEntry* e = Declare("ALPHA", 3, IdentClass::Functn);
    // Each byte of these numbers is different, so the image shows the byte order: 0x1234 is stored
    // as 0x34 then 0x12, low byte first.
    e->declLine = {0x1234, 0x0506};
    e->dataType = DataType::Real;
    e->isVirtual = true;
    e->isPublic = true;
    e->typeInitial = 'R';
    IdentRecord r = ToRecord(*e);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
    // The name is stored as a length byte followed by its text. The offsets checked here fix the
    // layout, so a field moved or resized in the record fails the test.
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 1), 5), "ALPHA");
    EXPECT_EQ(bytes[25], 8);
    EXPECT_EQ(bytes[30], 0x34);
    EXPECT_EQ(bytes[31], 0x12);
    EXPECT_EQ(bytes[32], 0x06);
    EXPECT_EQ(bytes[59], 'R');
    EXPECT_EQ(bytes[70], 3);
    EXPECT_EQ(bytes[71], 6);
    EXPECT_EQ(bytes[73], 1);
    EXPECT_EQ(bytes[83], 1);
    EXPECT_EQ(bytes[91], 1);
    // Addresses mean nothing outside the run that made them, so their slots are written as zero
    // and the entry read back has no references.
    for (int off : {21, 26, 34, 39, 43, 47, 51, 55, 62, 66}) EXPECT_EQ(bytes[off], 0) << off;  // pointer slots

    IdentEntry back = FromRecord(r);
    EXPECT_EQ(back.name, "ALPHA");
    EXPECT_EQ(back.identClass, IdentClass::Functn);
    EXPECT_EQ(back.declLine, e->declLine);
    EXPECT_TRUE(back.isVirtual && back.isPublic && back.active);
    EXPECT_EQ(back.refs, nullptr);
}

// The declared form is kept when it spells the key; any other text leaves the key.
TEST_F(IdentTableTest, DeclarationKeepsTheWrittenFormOfItsKey) {
    struct Case {
        std::string_view key, written, spelling;
    };
    // A written form counts as a spelling of the key when the lengths agree and letters differ in
    // case alone. The row ending in QrSt changes the eighteenth and twentieth letters, past the
    // first sixteen.
    const Case cases[] = {
        {"COUNT", "Count", "Count"},
        {"COUNT", "COUNT", "COUNT"},
        {"COUNT", "count", "count"},
        {"MY_VAR2", "my_Var2", "my_Var2"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQrSt", "ABCDEFGHIJKLMNOPQrSt"},  // the third byte's bits
        {"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
        {"COUNT", "Cnt", "COUNT"},     // another length
        {"COUNT", "Coint", "COUNT"},   // another letter
        {"A1", "a!", "A1"},            // a digit is not a case of anything
    };
    for (const Case& c : cases) {
        // The scan is started afresh for each case, because the same key declared again at level 2
        // would be a duplicate.
        Start("");
        scan.tok.CurrentPosition = {2, 0};
        Key(c.key);
        // This must follow Key, which has just set the written form to the key itself.
        scan.tok.RawText = c.written;
        scan.parse.LexicalLevel = 2;
        IdentEntry* e = nullptr;
        DeclareIdent(scan, e, true);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Spelling(*e), c.spelling) << c.written;
        EXPECT_EQ(e->name, c.key) << c.written;
        EXPECT_EQ(Spelling(FromRecord(ToRecord(*e))), c.key) << "a record keeps no spelling: " << c.written;
    }
}

TEST(IdentLabels, ClassAndTypeLabels) {
    // Labels are padded with blanks to seven characters so that they line up in columns. A value
    // outside the enumeration gives Undefnd instead of reading past the label table.
    EXPECT_EQ(IdentClassLabel(IdentClass::Functn), "Functn ");
    EXPECT_EQ(IdentClassLabel(IdentClass::Program), "Program");
    EXPECT_EQ(IdentClassLabel(static_cast<IdentClass>(200)), "Undefnd");
    EXPECT_EQ(DataTypeLabel(DataType::Extnded), "Extnded");
    EXPECT_EQ(DataTypeLabel(DataType::Procedr), "Procedr");
    for (auto l : IdentClassLabels) EXPECT_EQ(l.size(), 7u);
}

}  // namespace
}  // namespace kaldo::test
