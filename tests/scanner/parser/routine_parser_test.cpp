/*
 * Checks how routine headings, directives and bodies end up in the symbol table and in the
 * procedure map. Most tests parse a short program with ParsedText, look entries up by their
 * upper-case names, and walk the map from ProcMap[1], the program's own node. Others compare the
 * number that Parse returns for a wrong source, and one drives RoutineNodeMap directly with
 * entries and nodes of its own. Many expected values are line numbers, levels or positions within
 * the source strings, so a changed line break or declaration order in a string changes the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scanner/parser/proc_map.h"
#include "tests/scanner/parser/decl_fixture.h"

namespace kaldo::test {
namespace {

// Routine names of a node's children, in map order.
std::string Children(const ProcMapNode* n) {
    // Builds a list such as "B,A". A null node gives an empty string, so a missing node shows up
    // as a failed comparison and not as a crash.
    std::string out;
    for (const ProcMapNode* c = n != nullptr ? n->firstChild : nullptr; c != nullptr; c = c->nextSibling) {
        if (!out.empty()) out += ",";
        // The question mark keeps a node without an entry visible in the list, where skipping it
        // would hide that it is there.
        out += c->entry != nullptr ? c->entry->name.str() : "?";
    }
    return out;
}

TEST(RoutineParser, ForwardBodyTakesTheEarlierEntry) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T;\nPROCEDURE A(X: Integer); FORWARD;\nPROCEDURE B; BEGIN A(1) END;\n"
                      "PROCEDURE A;\nBEGIN\nEND;\nBEGIN END."),
              0);
    // The body must complete the forward entry and not add a second A beside it.
    ASSERT_EQ(t.All("A").size(), 1u);
    IdentEntry* a = t.Find("A");
    EXPECT_EQ(a->identClass, IdentClass::Procedr);
    // Cleared when the body arrives. Until then the flag marks the routine as declared without
    // one.
    EXPECT_FALSE(a->isForward);
    EXPECT_EQ(a->declLine.line, 4);
    // The parameter chain survives, although the second heading is just PROCEDURE A.
    EXPECT_EQ(ParsedText::Chain(a->firstParam), "X");
    // A was declared first, but its body comes after B's, so its node has moved behind B.
    EXPECT_EQ(Children(t.scan.parse.ProcMap[1]), "B,A");
    EXPECT_EQ(t.scan.parse.LexicalLevel, 1);
}

// Bodies of earlier declarations reorder the procedure map into body order.
struct MapCase {
    // A program and the list that Children must give for it, with names in upper case and
    // separated by commas.
    const char* source;
    const char* rootChildren;
};

class ProcedureMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(ProcedureMap, ListsRoutinesInBodyOrder) {
    ParsedText t;
    ASSERT_EQ(t.Parse(GetParam().source), 0) << GetParam().source;
    // Looks only at the direct children of the program's node. Nested routines have their own test
    // below.
    EXPECT_EQ(Children(t.scan.parse.ProcMap[1]), GetParam().rootChildren);
}

// In the third case the headings come as A, B, C and the bodies as C, A, B, and the map must
// follow the bodies. Interface headings act like FORWARD here, as the unit case with R,P,Q shows.
// Without earlier headings, as in the first case, declaration order and body order are the same
// and nothing has to move.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ProcedureMap,
    ::testing::Values(
        MapCase{"PROGRAM T; PROCEDURE A; BEGIN END; PROCEDURE B; BEGIN END; BEGIN END.", "A,B"},
        MapCase{"PROGRAM T; PROCEDURE A; FORWARD; PROCEDURE B; FORWARD;\n"
                "PROCEDURE B; BEGIN END; PROCEDURE A; BEGIN END; BEGIN END.",
                "B,A"},
        MapCase{"PROGRAM T; PROCEDURE A; FORWARD; PROCEDURE B; FORWARD; PROCEDURE C; FORWARD;\n"
                "PROCEDURE C; BEGIN END; PROCEDURE A; BEGIN END; PROCEDURE B; BEGIN END; BEGIN END.",
                "C,A,B"},
        MapCase{"UNIT U; INTERFACE PROCEDURE P; PROCEDURE Q; FUNCTION R: Integer;\n"
                "IMPLEMENTATION FUNCTION R: Integer; BEGIN END; PROCEDURE P; BEGIN END;\n"
                "PROCEDURE Q; BEGIN END; END.",
                "R,P,Q"},
        // Methods of two objects share their names; each body moves its own node.
        MapCase{"PROGRAM T; TYPE TA = OBJECT CONSTRUCTOR Init; END;\n"
                "  TB = OBJECT CONSTRUCTOR Init; PROCEDURE Show; END;\n"
                "CONSTRUCTOR TB.Init; BEGIN END; PROCEDURE TB.Show; BEGIN END;\n"
                "CONSTRUCTOR TA.Init; BEGIN END; BEGIN END.",
                "INIT,SHOW,INIT"}));

TEST(RoutineParser, MethodBodiesMoveTheirOwnNodes) {
    ParsedText t;
    // The bodies come in the reverse order of the object types, so leaving the nodes where they
    // were declared would fail the test.
    ASSERT_EQ(t.Parse("PROGRAM T; TYPE TA = OBJECT CONSTRUCTOR Init; END;\n"
                      "  TB = OBJECT CONSTRUCTOR Init; END;\n"
                      "CONSTRUCTOR TB.Init; BEGIN END; CONSTRUCTOR TA.Init; BEGIN END; BEGIN END."),
              0);
    IdentEntry* ta = t.Find("TA");
    IdentEntry* tb = t.Find("TB");
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    const ProcMapNode* first = t.scan.parse.ProcMap[1]->firstChild;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->nextSibling, nullptr);
    // Compares entry pointers, because both nodes would print as INIT. Init is the only component
    // of each object, so fields points at it.
    EXPECT_EQ(first->entry, tb->fields);
    EXPECT_EQ(first->nextSibling->entry, ta->fields);
}

// The node kept for each routine entry, through the map's growth: an entry noted once
// keeps its node, one noted again has none, one never noted none.
TEST(RoutineNodeMap, KeepsTheOnlyNodeOfAnEntry) {
    // Large enough to make the map grow several times if it starts small, so entries noted early
    // are looked up after later growth.
    constexpr int Count = 3000;
    // Both vectors get their full size here and are not resized later, since the map is given
    // pointers to their elements.
    std::vector<IdentEntry> entries(Count);
    // Leaves room for the second nodes. 2400 entries are noted and 343 of them twice, which uses
    // 2743 of the 3429 nodes, so nodes[next] is still valid when the null entry is noted.
    std::vector<ProcMapNode> nodes(Count + Count / 7 + 1);
    RoutineNodeMap map;
    // A lookup must also work before anything has been noted.
    EXPECT_EQ(map.NodeOf(&entries[0]), nullptr);
    std::size_t next = 0;
    for (int i = 0; i < Count; ++i) {
        // The indexes give three kinds of entry. Entry 0 takes nodes 0 and 1, entries 1 to 3 take
        // nodes 2 to 4, entry 4 takes none, and entry 5 takes node 5.
        if (i % 5 == 4) continue;  // never noted
        map.Note(&entries[i], &nodes[next++]);
        if (i % 7 == 0) map.Note(&entries[i], &nodes[next++]);  // a second node
    }
    // Noting a null entry must leave the map as it is; the last check of this test asks for it
    // again.
    map.Note(nullptr, &nodes[next]);
    // The second pass counts through the nodes in the same steps as the first, which gives the
    // expected node without storing the pairs.
    next = 0;
    for (int i = 0; i < Count; ++i) {
        const ProcMapNode* expected = nullptr;
        if (i % 5 != 4) {
            // An entry noted twice has no single node, so the map must answer with null rather
            // than with the first or the last one.
            expected = i % 7 == 0 ? nullptr : &nodes[next];
            // Has to advance by as many nodes as the first loop used for this entry, or each later
            // expectation would be off.
            next += i % 7 == 0 ? 2 : 1;
        }
        EXPECT_EQ(map.NodeOf(&entries[i]), expected) << i;
    }
    EXPECT_EQ(map.NodeOf(nullptr), nullptr);
}

TEST(RoutineParser, NestedRoutinesAreChildrenOfTheirRoutine) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T;\nPROCEDURE Outer;\n  PROCEDURE In1; BEGIN END;\n"
                      "  PROCEDURE In2;\n    PROCEDURE Deep; BEGIN END;\n  BEGIN END;\nBEGIN END;\n"
                      "PROCEDURE Last; BEGIN END;\nBEGIN END."),
              0);
    const ProcMapNode* root = t.scan.parse.ProcMap[1];
    EXPECT_EQ(Children(root), "OUTER,LAST");
    EXPECT_EQ(Children(root->firstChild), "IN1,IN2");
    // The path goes from the program to Outer, to In1 and on to its sibling In2, which holds Deep.
    // In1 itself has no children.
    EXPECT_EQ(Children(root->firstChild->firstChild->nextSibling), "DEEP");
    // Outer is at level 1, In2 at level 2 and Deep at level 3: a routine's name belongs to the
    // level around its own body.
    EXPECT_EQ(t.Find("DEEP")->level, 3);
    EXPECT_EQ(t.Find("DEEP")->enclosingRoutine, t.Find("IN2"));
}

TEST(RoutineParser, ParameterGroupsFormOneChain) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T; TYPE TRec = RECORD X: Integer END; TName = STRING[8];\n"
                      "PROCEDURE P(A, B: Integer; VAR C; VAR D, E: TRec; S: STRING; F: FILE; N: TName);\n"
                      "BEGIN END; BEGIN END."),
              0);
    IdentEntry* p = t.Find("P");
    ASSERT_NE(p, nullptr);
    // The groups differ in kind and type, yet the chain is one list in written order, and A, B and
    // D, E appear as separate members.
    EXPECT_EQ(ParsedText::Chain(p->firstParam), "A,B,C,D,E,S,F,N");
    struct Expect {
        const char* name;
        IdentClass cls;
        DataType type;
    };
    // C has no type at all and F is a FILE without a component type, so both are Undefnd. For F
    // only isFile tells the difference. N gets String through the declared type TName, although
    // its heading names no string type itself.
    const Expect expected[] = {
        {"A", IdentClass::FrmParm, DataType::Integer}, {"B", IdentClass::FrmParm, DataType::Integer},
        {"C", IdentClass::VarParm, DataType::Undefnd}, {"D", IdentClass::VarParm, DataType::Record},
        {"E", IdentClass::VarParm, DataType::Record},  {"S", IdentClass::FrmParm, DataType::String},
        {"F", IdentClass::FrmParm, DataType::Undefnd}, {"N", IdentClass::FrmParm, DataType::String},
    };
    for (const Expect& x : expected) {
        IdentEntry* e = t.Find(x.name);
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->identClass, x.cls) << x.name;
        EXPECT_EQ(e->dataType, x.type) << x.name;
        // P is at level 1, so its parameters belong to level 2, the level of its body.
        EXPECT_EQ(e->level, 2) << x.name;
        EXPECT_FALSE(e->active) << x.name;  // out of scope after the body
    }
    EXPECT_TRUE(t.Find("F")->isFile);
    // The parameter points to the same field chain as its type. The fields are not copied for each
    // parameter.
    EXPECT_EQ(t.Find("E")->fields, t.Find("TREC")->fields);
    // D, E: TRec names the type once, so the count is 1 although two parameters get it.
    EXPECT_EQ(ParsedText::RefCount(*t.Find("TREC")), 1);  // the parameter type is a use
}

TEST(RoutineParser, FunctionResultTypes) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T; FUNCTION S: STRING; BEGIN END; FUNCTION F: Text; BEGIN END;\n"
                      "FUNCTION U(X: Integer): TUnknown; BEGIN END; BEGIN END."),
              0);
    EXPECT_EQ(t.Find("S")->dataType, DataType::String);
    EXPECT_EQ(t.Find("S")->identClass, IdentClass::Functn);
    EXPECT_TRUE(t.Find("F")->isFile);
    // A result type that is declared nowhere is still entered, as a name of undefined class, and
    // the parse goes on without an error.
    IdentEntry* unknown = t.Find("TUNKNOWN");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->identClass, IdentClass::Undefnd);
    EXPECT_EQ(unknown->level, 2);  // the level of U's parameters
    EXPECT_EQ(t.Find("U")->dataType, DataType::Undefnd);
}

TEST(RoutineParser, DirectivesMarkTheRoutine) {
    ParsedText t;
    // Ext and Inl have no body in the source, since EXTERNAL and INLINE complete the heading. Fwd
    // gets its body on the line after its FORWARD.
    ASSERT_EQ(t.Parse("PROGRAM T; VAR Code: Integer;\n"
                      "PROCEDURE Ext(X: Integer); EXTERNAL;\n"
                      "PROCEDURE Inl(X: Integer); INLINE($58/$5A/Code);\n"
                      "PROCEDURE Int; INTERRUPT; BEGIN END;\n"
                      "PROCEDURE Fwd; FORWARD;\n"
                      "PROCEDURE Fwd; BEGIN END;\n"
                      "BEGIN END."),
              0);
    EXPECT_TRUE(t.Find("EXT")->isExternal);
    EXPECT_TRUE(t.Find("INL")->isInline);
    // Code appears only between the slashes of the INLINE list, so its one reference shows that
    // names in there are looked up.
    EXPECT_EQ(ParsedText::RefCount(*t.Find("CODE")), 1);
    EXPECT_TRUE(t.Find("INT")->isInterrupt);
    EXPECT_FALSE(t.Find("FWD")->isForward);
    // Routines without a body keep their place in the map, and Fwd is listed once although it has
    // two headings.
    EXPECT_EQ(Children(t.scan.parse.ProcMap[1]), "EXT,INL,INT,FWD");
}

TEST(RoutineParser, MethodBodySeesTheObjectsFields) {
    ParsedText t;
    t.scan.Params.detailLevel = 4;  // references to fields are recorded
    ASSERT_EQ(t.Parse("PROGRAM T;\nTYPE TObj = OBJECT X: Integer; PROCEDURE Init(AX: Integer);\n"
                      "  FUNCTION Get: Integer; END;\n"
                      "PROCEDURE TObj.Init(AX: Integer);\nBEGIN\n  X := AX\nEND;\n"
                      "FUNCTION TObj.Get: Integer;\nBEGIN\n  Get := X\nEND;\nBEGIN END."),
              0);
    IdentEntry* type = t.Find("TOBJ");
    ASSERT_NE(type, nullptr);
    // TObj.Init and TObj.Get are uses of the type (the fields found through the implicit
    // WITH add their own references to it).
    std::vector<int> lines;
    ForEachReference(*type, [&](const RefBlock& b, int i) { lines.push_back(b.position[i].line); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), 4), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), 8), lines.end());
    IdentEntry* x = t.Find("X");
    ASSERT_NE(x, nullptr);
    // A field of an object has its own class, InstVar, where a field of a record has RecFld.
    EXPECT_EQ(x->identClass, IdentClass::InstVar);
    // One reference is X := AX in Init, the other Get := X in Get.
    EXPECT_EQ(ParsedText::RefCount(*x), 2);
    IdentEntry* init = t.Find("INIT");
    ASSERT_NE(init, nullptr);
    // As with a forward routine, the declaration line moves from the object type to the heading of
    // the body.
    EXPECT_EQ(init->declLine.line, 4);
    // AX is written in both headings of Init. The second must be matched with the first and not
    // entered again.
    EXPECT_EQ(t.All("AX").size(), 1u);
}

TEST(RoutineParser, MethodNamedLikeAGlobalRoutine) {
    ParsedText t;
    // The global Draw already has its body, and a second one would give error 21. The qualifier
    // TShape has to lead to the method's entry instead, and the call of Draw inside the method
    // must parse as well.
    EXPECT_EQ(t.Parse("PROGRAM T; PROCEDURE Draw; BEGIN END;\n"
                      "TYPE TShape = OBJECT PROCEDURE Draw; END;\n"
                      "PROCEDURE TShape.Draw; BEGIN Draw END; BEGIN END."),
              0);
}

// Nested routine headings: level n + 1 holds the body of routine n.
std::string Nested(int depth) {
    // For a depth of 2 this gives the headings of P1 and P2, then a body for P2, one for P1 and
    // one for the program. The bodies close from the inside out, so the second loop needs no
    // names.
    std::string s = "PROGRAM T;\n";
    for (int i = 1; i <= depth; ++i) s += "PROCEDURE P" + std::to_string(i) + ";\n";
    for (int i = 1; i <= depth; ++i) s += "BEGIN END;\n";
    return s + "BEGIN END.";
}

TEST(RoutineParser, FifteenLevelsAtMost) {
    {
        ParsedText t;
        // P14 itself is at level 14 and its body at level 15, the highest level that is accepted.
        EXPECT_EQ(t.Parse(Nested(14)), 0);
        EXPECT_EQ(t.Find("P14")->level, 14);
    }
    {
        ParsedText t;
        // One more heading would need level 16 for its body, and the parse returns 3.
        EXPECT_EQ(t.Parse(Nested(15)), 3);
    }
}

// What stays in the table after a routine's scope closes, by cross-reference mode.
struct ReleaseCase {
    CrossRefMode mode;
    // Whether names local to P can still be found after the whole program has been parsed.
    bool localsKept;
};

class ScopeRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ScopeRelease, LocalsGoUnlessTheListingNeedsThemAtTheEnd) {
    ParsedText t;
    // Has to be set before Parse, because the decision to keep or release locals falls when a
    // scope closes, in the middle of the scan.
    t.scan.Params.crossReference = GetParam().mode;
    // Covers each kind of local name: L is a variable of P, Q a routine nested in it and Y a
    // parameter of that routine. X belongs to P's own heading and G to the program.
    ASSERT_EQ(t.Parse("PROGRAM T; VAR G: Integer;\n"
                      "PROCEDURE P(X: Integer);\n  VAR L: Integer;\n"
                      "  PROCEDURE Q(Y: Integer); BEGIN L := Y END;\n"
                      "BEGIN Q(X) END;\nBEGIN P(G) END."),
              0);
    const bool kept = GetParam().localsKept;
    // In the modes that release locals, Find must return null. A variable, a nested routine and
    // its parameter are all treated alike.
    EXPECT_EQ(t.Find("L") != nullptr, kept);
    EXPECT_EQ(t.Find("Q") != nullptr, kept);
    EXPECT_EQ(t.Find("Y") != nullptr, kept);
    ASSERT_NE(t.Find("X"), nullptr);  // P's own parameters stay for P's callers
    // Kept but not active: X is no longer in scope, so a later X in the program would not be taken
    // for it.
    EXPECT_FALSE(t.Find("X")->active);
    ASSERT_NE(t.Find("P"), nullptr);
    EXPECT_TRUE(t.Find("P")->active);
    EXPECT_TRUE(t.Find("G")->active);
    if (kept) {
        // In the comprehensive mode the locals stay in the table, but they must be out of scope
        // just the same.
        EXPECT_FALSE(t.Find("L")->active);
        EXPECT_FALSE(t.Find("Y")->active);
    }
    // The map still names the released routine.
    ASSERT_NE(t.scan.parse.ProcMap[1]->firstChild, nullptr);
    // The name has to come from the map even in the modes where Find no longer returns Q.
    EXPECT_EQ(Children(t.scan.parse.ProcMap[1]->firstChild), "Q");
}

// Only the comprehensive mode keeps the locals to the end. The procedural mode and Off release
// them as each scope closes.
INSTANTIATE_TEST_SUITE_P(Modes, ScopeRelease,
                         ::testing::Values(ReleaseCase{CrossRefMode::Comprehensive, true},
                                           ReleaseCase{CrossRefMode::Procedural, false},
                                           ReleaseCase{CrossRefMode::Off, false}));

TEST(RoutineParser, ReleasedEntriesLeaveNoWaitingPointer) {
    // A local pointer to a type that never comes: its slot goes with the released entries,
    // so the memory reused by the next routine's declarations is not written through it.
    ParsedText t;
    // One of the modes that release a routine's locals when its scope closes, which this test
    // needs.
    t.scan.Params.crossReference = CrossRefMode::Procedural;
    // A leaves ^TMissing without a target. B then declares a type of exactly that name, which
    // would fill a slot that A had left waiting.
    ASSERT_EQ(t.Parse("PROGRAM T;\nPROCEDURE A; TYPE P = ^TMissing; BEGIN END;\n"
                      "PROCEDURE B; TYPE TMissing = Integer; VAR V: TMissing; BEGIN END;\nBEGIN END."),
              0);
    // Looks at each slot, since the one that A used is not known here. Both pointers must be
    // cleared, as each could refer to a released entry.
    for (const PendingPointer& slot : t.scan.parse.PendingPointers) {
        EXPECT_EQ(slot.entity, nullptr);
        EXPECT_EQ(slot.placeholder, nullptr);
    }
}

TEST(RoutineParser, InterfaceHeadingsCloseAtOnce) {
    ParsedText t;
    // The implementation repeats P without its parameter list, so X := 1 resolves only if the
    // parameter from the interface heading becomes visible again.
    ASSERT_EQ(t.Parse("UNIT U; INTERFACE PROCEDURE P(X: Integer); FUNCTION F: Integer;\n"
                      "IMPLEMENTATION PROCEDURE P; BEGIN X := 1 END; FUNCTION F: Integer; BEGIN END; END."),
              0);
    IdentEntry* x = t.Find("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(ParsedText::RefCount(*x), 1);  // visible again in the body
    EXPECT_FALSE(x->active);                  // and out of scope after it
    // An interface heading waits for its body in the implementation, and the flag must be cleared
    // for the procedure and the function alike.
    EXPECT_TRUE(t.Find("P")->awaitingBody == false && t.Find("F")->awaitingBody == false);
}

// The body of a function whose result type points to an object is no method body.
TEST(RoutineParser, AFunctionReturningAnObjectPointerTakesItsBody) {
    ParsedText t;
    // Make's result type leads through PObj to an object with a method. That link must not make
    // the body of Make look like a method of TObj, which is recognised by a qualified heading such
    // as TObj.P.
    ASSERT_EQ(t.Parse("UNIT U; INTERFACE TYPE PObj = ^TObj; TObj = OBJECT PROCEDURE P; END;\n"
                      "FUNCTION Make: PObj;\nIMPLEMENTATION PROCEDURE TObj.P; BEGIN END;\n"
                      "FUNCTION Make: PObj; BEGIN Make := NIL END; END."),
              0);
    // Shows that the body was matched with the interface entry of Make.
    EXPECT_FALSE(t.Find("MAKE")->awaitingBody);
    // Also shows that the level raised for the body of Make was lowered again.
    EXPECT_EQ(t.scan.parse.LexicalLevel, 1);
}

class RoutineErrors : public ::testing::TestWithParam<ErrorCase> {};

// The exact number is compared, since most of these sources could also fail at a later point with
// a different one.
TEST_P(RoutineErrors, ReportTheirError) {
    ParsedText t;
    EXPECT_EQ(t.Parse(GetParam().source), GetParam().error) << GetParam().source;
}

// A missing or invalid name or type gives 12, as in PROCEDURE 5 or F: followed by a semicolon.
// Missing punctuation gives 13, which includes the dot in TObj M. The semicolon before the closing
// parenthesis in P(X: Integer; ) promises another parameter, so it gives 12 and not 13. INTERRUPT
// after a function heading is treated like an unknown directive, and gives 14 as CDECL does.
INSTANTIATE_TEST_SUITE_P(
    Routines, RoutineErrors,
    ::testing::Values(
        ErrorCase{"PROGRAM T; PROCEDURE ; BEGIN END; BEGIN END.", 12},
        ErrorCase{"PROGRAM T; PROCEDURE 5; BEGIN END; BEGIN END.", 12},
        ErrorCase{"PROGRAM T; PROCEDURE P(X: 5); BEGIN END; BEGIN END.", 12},
        ErrorCase{"PROGRAM T; PROCEDURE P(X: Integer; ); BEGIN END; BEGIN END.", 12},
        ErrorCase{"PROGRAM T; PROCEDURE P(X: Integer BEGIN END; BEGIN END.", 13},
        ErrorCase{"PROGRAM T; PROCEDURE P BEGIN END; BEGIN END.", 13},
        ErrorCase{"PROGRAM T; FUNCTION F Integer; BEGIN END; BEGIN END.", 13},
        ErrorCase{"PROGRAM T; FUNCTION F: ; BEGIN END; BEGIN END.", 12},
        ErrorCase{"PROGRAM T; PROCEDURE P; BEGIN END BEGIN END.", 13},
        ErrorCase{"PROGRAM T; PROCEDURE P; FORWARD BEGIN END.", 13},
        ErrorCase{"PROGRAM T; PROCEDURE P; INLINE $90; BEGIN END.", 13},
        ErrorCase{"PROGRAM T; PROCEDURE P; INLINE($90) BEGIN END.", 13},
        ErrorCase{"PROGRAM T; PROCEDURE P; INTERRUPT BEGIN END; BEGIN END.", 13},
        ErrorCase{"PROGRAM T; TYPE TObj = OBJECT PROCEDURE M; END; PROCEDURE TObj M; BEGIN END; BEGIN END.", 13},
        // A second body for the same routine.
        ErrorCase{"PROGRAM T; PROCEDURE A; BEGIN END; PROCEDURE A; BEGIN END; BEGIN END.", 21},
        ErrorCase{"PROGRAM T; PROCEDURE A; FORWARD; PROCEDURE A; BEGIN END; PROCEDURE A; BEGIN END; BEGIN END.",
                  21},
        ErrorCase{"PROGRAM T; VAR A: Integer; PROCEDURE A; BEGIN END; BEGIN END.", 21},
        // A body for an interface entry that is no routine has no node in the map.
        ErrorCase{"UNIT U; INTERFACE VAR V: Integer; IMPLEMENTATION PROCEDURE V; BEGIN END; END.", 17},
        // A heading followed by none of its continuations leaves its level raised.
        ErrorCase{"PROGRAM T; PROCEDURE P; END.", 11},
        ErrorCase{"PROGRAM T; PROCEDURE Outer; PROCEDURE P; END; BEGIN END.", 11},
        // An unknown directive is not consumed: the enclosing block finds no BEGIN or END.
        ErrorCase{"PROGRAM T; PROCEDURE P; CDECL; BEGIN END; BEGIN END.", 14},
        ErrorCase{"PROGRAM T; FUNCTION F: Integer; INTERRUPT; BEGIN END; BEGIN END.", 14}));

}  // namespace
}  // namespace kaldo::test
