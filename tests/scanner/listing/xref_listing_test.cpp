// The cross-reference of whole programs at each detail level, against listings worked
// out by hand, and the sections of a procedural cross-reference.
#include <gtest/gtest.h>

#include "tests/scanner/listing/xref_fixture.h"

namespace kaldo::test {
namespace {

struct DetailCase {
    int detail;
    const char* golden;
};

class DemoAtDetail : public ::testing::TestWithParam<DetailCase> {};

// DEMO.PAS: assignments at the declaring level and inside a routine, a VAR argument, a
// FOR control variable, an undeclared identifier, a label, a forward procedure without
// body, a record variable and an identifier referenced on 23 lines; page width 75.
TEST_P(DemoAtDetail, MatchesHandWorkedListing) {
    XrefScan x;
    x.scan.Params.detailLevel = static_cast<std::uint8_t>(GetParam().detail);
    ASSERT_EQ(x.ParseFixture("DEMO.PAS"), 0);
    EndRun(x.scan);
    ExpectMatchesGolden(x.Listing(), std::string("tests/scanner/listing/xref_golden/") + GetParam().golden);
    EXPECT_EQ(x.scan.xref.XrefCount, 10u);
    EXPECT_TRUE(x.Saw("Identifiers cross referenced: 10"));
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoAtDetail,
                         ::testing::Values(DetailCase{1, "DEMO_D1.LST"}, DetailCase{2, "DEMO_D2.LST"},
                                           DetailCase{3, "DEMO_D3.LST"}));

// PROC.PAS with a procedural cross-reference: each routine's section follows its END in
// the source listing, and its locals and parameters are not listed again at the end.
TEST(ProceduralXref, SectionsAfterEachRoutineAndGlobalsAtTheEnd) {
    XrefScan x;
    ParamBlock& p = x.scan.Params;
    p.crossReference = CrossRefMode::Procedural;
    p.sourceListing = SourceListingMode::Continuous;
    p.lineNumbers = LineNumberMode::Off;  // source lines as written
    ASSERT_EQ(x.ParseFixture("PROC.PAS"), 0);
    for (const IdentEntry* e = x.scan.ids.buckets[BucketOf('L')]; e != nullptr; e = e->next)
        EXPECT_NE(e->name.view(), "L") << "the routine's locals are released";
    EndRun(x.scan);
    ExpectMatchesGolden(x.Listing(), "tests/scanner/listing/xref_golden/PROC_D2.LST");
    EXPECT_EQ(x.scan.xref.XrefCount, 5u);  // the counts grow over every section
}

}  // namespace
}  // namespace kaldo::test
