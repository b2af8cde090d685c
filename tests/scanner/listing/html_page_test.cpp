// The hypertext listing: the same text as the text listing, links that land on existing
// anchors, identifiers linked to their declarations, escaping, charts and page names.
#include <gtest/gtest.h>

#include <regex>

#include "tests/scanner/listing/html_fixture.h"

namespace kaldo::test {
namespace {

// A program with an include file, nested routines, every structured statement, and text
// that must be escaped (a string with HTML's special characters, a code page 437 letter).
constexpr std::string_view MainSource =
    "program Shop;\n"
    "{ Prices & totals <in \x82uros> }\n"
    "const Limit = 10;\n"
    "var Count, Total: Integer;\n"
    "    Name: string;\n"
    "{$I SHOPLIB.INC}\n"
    "procedure Outer;\n"
    "  function Inner(X: Integer): Integer;\n"
    "  begin\n"
    "    Inner := X * 2\n"
    "  end;\n"
    "begin\n"
    "  Total := Inner(Count)\n"
    "end;\n"
    "procedure Last;\n"
    "begin\n"
    "  repeat Count := Count - 1 until Count < 0;\n"
    "  while Count < Limit do Count := Count + 1;\n"
    "  case Count of 1: Total := 0; end\n"
    "end;\n"
    "begin\n"
    "  Name := '<b>\"A&B\"</b>''s';\n"
    "  Count := 0;\n"
    "  for Count := 1 to Limit do\n"
    "    if Count > 5 then AddUp(Count);\n"
    "  Outer;\n"
    "  Last; Missing\n"
    "end.\n";

constexpr std::string_view IncludeSource =
    "procedure AddUp(N: Integer);\n"
    "begin\n"
    "  Total := Total + N\n"
    "end;\n";

class HtmlPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("SHOP.PAS", MainSource);
        dir.write("SHOPLIB.INC", IncludeSource);
    }
    HtmlScratch dir;
};

// The anchor a link of the given class (none for plain uses) around `text` points at, on the first line whose
// anchor is `lineId` (the whole page when empty).
std::string LinkTarget(const std::string& page, const std::string& lineId, const std::string& cls,
                       const std::string& text) {
    std::size_t from = 0, to = page.size();
    if (!lineId.empty()) {
        from = page.find("id=\"" + lineId + "\"");
        if (from == std::string::npos) return "<no line " + lineId + ">";
        to = page.find("</span>", from);
    }
    const std::string_view scope(page.data() + from, to - from);
    const std::string s(scope);
    const std::string opening = cls.empty() ? "<a href=" : "<a class=\"" + cls + "\" href=";
    const std::regex link(opening + "\"#([^\"]*)\">" + text + "</a>");
    std::smatch m;
    return std::regex_search(s, m, link) ? m[1].str() : "<no link>";
}

TEST_F(HtmlPageTest, PageHoldsTheTextListingAndEveryLinkLands) {
    const HtmlRun r = RunListing(dir, "SHOP.PAS", FullListingParams(), true);
    ASSERT_FALSE(r.listing.empty());
    EXPECT_EQ(ListingTextOf(r.page), ListingAsSeen(r.listing));

    const std::set<std::string> ids = AnchorsOf(r.page);
    const std::vector<std::string> links = LinksOf(r.page);
    EXPECT_GT(links.size(), 40u);
    for (const std::string& l : links) EXPECT_TRUE(ids.count(l)) << "link to missing anchor #" << l;
    // Every source line has its anchor: 28 lines of the main file, 4 of the include file
    // (numbered within it after the main line of the directive).
    for (int n = 1; n <= 28; ++n) EXPECT_TRUE(ids.count("L" + std::to_string(n))) << n;
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(ids.count("L6." + std::to_string(n))) << n;
}

TEST_F(HtmlPageTest, IdentifiersLinkToDeclarationsAndEntriesBack) {
    const HtmlRun r = RunListing(dir, "SHOP.PAS", FullListingParams(), true);
    struct Case {
        std::string line, cls, text, target;
    };
    const Case cases[] = {
        {"L23", "", "Count", "L4"},        // a use goes to the declaration's line
        {"L13", "", "Inner", "L8"},        // a function of an inner level
        {"L25", "", "AddUp", "L6.1"},      // a routine declared in the include file
        {"L6.3", "", "Total", "L4"},       // a use inside the include file
        {"L10", "", "X", "L8"},            // a parameter
        {"L4", "d", "Count", "X-COUNT-4"},  // the declaration goes to its entry
        {"L8", "d", "Inner", "X-INNER-8"},
        {"L27", "u", "Missing", "X-MISSING-0"},  // undeclared: its entry says so
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkTarget(r.page, c.line, c.cls, c.text), c.target) << c.line << " " << c.text;

    // The entry's references lead back to the lines, marks kept in the linked text.
    const std::size_t entry = r.page.find("id=\"X-COUNT-4\"");
    ASSERT_NE(entry, std::string::npos);
    const std::size_t next = r.page.find("class=\"x\"", entry + 1);
    const std::string refs = r.page.substr(entry, next - entry);
    for (std::string_view line : {"L13", "L17", "L23", "L24", "L25"})
        EXPECT_NE(refs.find("href=\"#" + std::string(line) + "\""), std::string::npos) << line;
    EXPECT_NE(refs.find("href=\"#L23\"> * 23     </a>"), std::string::npos) << refs;  // assigned at its level
    EXPECT_NE(refs.find("href=\"#L24\"> L 24     </a>"), std::string::npos) << refs;  // the FOR variable
    EXPECT_NE(refs.find("href=\"#L17\"> &amp; 17     </a>"), std::string::npos) << refs;  // assigned in Last
    // Reserved words, numbers and strings are no links.
    EXPECT_EQ(LinkTarget(r.page, "L24", "", "FOR"), "<no link>");
    EXPECT_EQ(r.page.find(">Integer</a>"), std::string::npos);  // a predefined type has no declaration here
}

// Operands of assembler text that name Pascal entities link to them; mnemonics and
// registers are plain text.
TEST(HtmlAsmTest, AsmOperandsLinkToTheirDeclarations) {
    HtmlScratch dir;
    dir.write("ASMLINK.PAS",
              "program AsmLink;\n"            // 1
              "var Count: Word;\n"            // 2
              "procedure Clear; assembler;\n" // 3
              "asm\n"                         // 4
              "  mov Count, 0\n"              // 5
              "end;\n"                        // 6
              "begin Clear end.\n");          // 7
    const HtmlRun r = RunListing(dir, "ASMLINK.PAS", FullListingParams(), true);
    EXPECT_EQ(LinkTarget(r.page, "L5", "", "Count"), "L2");
    EXPECT_EQ(LinkTarget(r.page, "L5", "", "mov"), "<no link>");
    EXPECT_EQ(LinkTarget(r.page, "L7", "", "Clear"), "L3");
}

TEST_F(HtmlPageTest, SourceTextIsEscapedAndShownInUnicode) {
    const HtmlRun r = RunListing(dir, "SHOP.PAS", FullListingParams(), true);
    EXPECT_NE(r.page.find("{ Prices &amp; totals &lt;in \xC3\xA9uros&gt; }"), std::string::npos);
    EXPECT_NE(r.page.find("&#39;&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;&#39;&#39;s&#39;"), std::string::npos);
    EXPECT_EQ(r.page.find("<b>"), std::string::npos);
    // Nothing outside the page: no scripts, no external references.
    EXPECT_EQ(r.page.find("<script"), std::string::npos);
    EXPECT_EQ(r.page.find("src="), std::string::npos);
    EXPECT_EQ(r.page.find("http:"), r.page.find("http://www.w3.org/2000/svg"));
    EXPECT_NE(r.page.find("Content-Security-Policy"), std::string::npos);
}

TEST(HtmlTextTest, EscapesAndMapsCodePage437) {
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"a&b", "a&amp;b"},
        {"<x>", "&lt;x&gt;"},
        {"\"q\" 'a'", "&quot;q&quot; &#39;a&#39;"},
        {"\x82\xB3\xDB", "\xC3\xA9\xE2\x94\x82\xE2\x96\x88"},  // é, │, █
        {"tab\there", "tab\there"},
        {std::string_view("\x00z", 2), " z"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendHtmlText(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST_F(HtmlPageTest, ChartsCarryTheCountsOfTheAnalysis) {
    const HtmlRun r = RunListing(dir, "SHOP.PAS", FullListingParams(), true);
    auto barsOf = [&](const std::string& chart) {
        std::vector<std::string> counts;
        const std::size_t at = r.page.find("data-chart=\"" + chart + "\"");
        const std::size_t end = r.page.find("</svg>", at);
        if (at == std::string::npos) return counts;
        const std::string svg = r.page.substr(at, end - at);
        static const std::regex bar(R"re(<rect class="bar[^"]*"[^>]*data-count="(\d+)")re");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it)
            counts.push_back((*it)[1]);
        return counts;
    };
    // IF, FOR, CASE, WHILE, REPEAT, GOTO as the listing counts them.
    EXPECT_EQ(barsOf("statements"), (std::vector<std::string>{"1", "1", "1", "1", "1", "0"}));
    const std::vector<std::string> usage = barsOf("usage");
    ASSERT_EQ(usage.size(), 11u);
    // Each bar holds the number the listing prints on its line.
    for (std::size_t b = 0; b < usage.size(); ++b) {
        const std::string label = b == 0 ? "no" : b < 10 ? "" : "46 or more";
        static const std::regex line(R"re(\n *(\d+) identifiers referenced ([^\n]*) times\.)re");
        std::vector<std::string> printed;
        for (auto it = std::sregex_iterator(r.listing.begin(), r.listing.end(), line); it != std::sregex_iterator();
             ++it)
            printed.push_back((*it)[1]);
        ASSERT_EQ(printed.size(), 11u);
        EXPECT_EQ(usage[b], printed[b]) << "band " << b << " " << label;
    }
}

TEST_F(HtmlPageTest, MapIsATreeOfRoutinesLinkedToTheirBodies) {
    const HtmlRun r = RunListing(dir, "SHOP.PAS", FullListingParams(), true);
    const std::size_t from = r.page.find("<div class=\"map\" id=\"map\">");
    ASSERT_NE(from, std::string::npos);
    const std::string map = r.page.substr(from, r.page.find("<pre", from) - from);
    // The program is open, Outer holds Inner and starts closed; the others are leaves.
    EXPECT_NE(map.find("<details open><summary>"), std::string::npos);
    EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 5);  // program, AddUp, Outer, Inner, Last
    const std::size_t outer = map.find(">OUTER</a>");
    const std::size_t inner = map.find(">INNER</a>");
    ASSERT_NE(outer, std::string::npos);
    ASSERT_NE(inner, std::string::npos);
    EXPECT_NE(map.rfind("<details><summary>", outer), std::string::npos);
    EXPECT_LT(map.find("<div class=\"kids\">", outer), inner);
    EXPECT_EQ(LinkTarget(map, "", "r", "INNER"), "L8");
    EXPECT_EQ(LinkTarget(map, "", "r", "ADDUP"), "L6.1");
    // The file reference listing links the include file to its first line.
    EXPECT_NE(r.page.find("href=\"#L6.1\">" + dir.path("SHOPLIB.INC")), std::string::npos);
}

// A page rendered by several threads, cut into pieces of a few lines (so that cuts fall
// inside the map and the charts and must move), is the page one thread renders.
TEST_F(HtmlPageTest, PageRenderedAtOnceIsThePageRenderedByOneThread) {
    const HtmlRun r = RunListing(dir, "SHOP.PAS", FullListingParams(), true);
    ASSERT_FALSE(r.page.empty());
    for (std::size_t pieceLines : {1, 2, 3, 7, 100000}) {
        for (unsigned threads : {2u, 5u}) {
            HtmlPageInfo info{"SHOP.PAS", "index.html", threads, 0, pieceLines};
            std::string page;
            std::size_t pieces = 0;
            RenderHtmlPage(r.capture, info, [&](std::string_view piece) {
                page.append(piece);
                ++pieces;
            });
            EXPECT_EQ(page, r.page) << pieceLines << " lines a piece, " << threads << " threads";
            if (pieceLines == 1) {
                EXPECT_GT(pieces, 10u);
            }
        }
    }
}

// Words searched for on other threads while the cross-reference is written give the page
// that a search after the run gives, whichever way the cross-reference is made (a
// procedural one lists entries before the search starts and after it).
TEST_F(HtmlPageTest, WordsSearchedDuringTheRunGiveTheSamePage) {
    struct Case {
        const char* name;
        CrossRefMode mode;
        int detail;
    };
    for (const Case& c : {Case{"comprehensive", CrossRefMode::Comprehensive, 2},
                          Case{"procedural", CrossRefMode::Procedural, 2},
                          Case{"detail 3", CrossRefMode::Comprehensive, 3}}) {
        ParamBlock p = FullListingParams();
        p.crossReference = c.mode;
        p.detailLevel = static_cast<std::uint8_t>(c.detail);
        const HtmlRun after = RunListing(dir, "SHOP.PAS", p, true);
        const HtmlRun during = RunListing(dir, "SHOP.PAS", p, true, false, 3);
        ASSERT_NE(during.capture.wordSearch, nullptr) << c.name;
        EXPECT_EQ(during.listing, after.listing) << c.name;
        EXPECT_EQ(during.page, after.page) << c.name;
        EXPECT_TRUE(MisplacedIdentifierLinks(during.page).empty()) << c.name;
    }
}

// Whatever the options, the text listing is the same with the capture on, the page shows
// that same text, and every link lands on an anchor of the page.
TEST_F(HtmlPageTest, TextListingIsUnchangedUnderEveryLayout) {
    struct Layout {
        const char* name;
        void (*set)(ParamBlock&);
    } layouts[] = {
        {"full", [](ParamBlock&) {}},
        {"procedural xref, detail 3",
         [](ParamBlock& p) {
             p.crossReference = CrossRefMode::Procedural;
             p.detailLevel = 3;
         }},
        {"detail 1, extended numbers",
         [](ParamBlock& p) {
             p.detailLevel = 1;
             p.lineNumbers = LineNumberMode::Extended;
         }},
        {"procedural numbers and listing, all columns",
         [](ParamBlock& p) {
             p.lineNumbers = LineNumberMode::Procedural;
             p.sourceListing = SourceListingMode::Procedural;
             p.lexicalLevels = p.blockLevels = OnOff::On;
             p.blockDiagramming = BlockDiagramMode::Ascii;
         }},
        {"paged with headers and markers",
         [](ParamBlock& p) {
             p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::On;
             p.xrefHeader = p.xrefPaging = OnOff::On;
             p.linesPerPage = 20;
             p.topMargin = 2;
             p.bottomMargin = 2;
             p.leftMargin = 3;
         }},
        {"active routine comments, include not listed",
         [](ParamBlock& p) {
             p.activeProcedures = OnOff::On;
             p.activeColumn = 30;
             p.sourceIncludeFiles = YesNoOpt::No;
             p.autoCommenting = OnOff::On;
         }},
        {"no cross-reference", [](ParamBlock& p) { p.crossReference = CrossRefMode::Off; }},
    };
    for (const Layout& l : layouts) {
        ParamBlock p = FullListingParams();
        l.set(p);
        const HtmlRun plain = RunListing(dir, "SHOP.PAS", p, false);
        const HtmlRun html = RunListing(dir, "SHOP.PAS", p, true);
        EXPECT_EQ(plain.listing, html.listing) << l.name;
        EXPECT_EQ(ListingTextOf(html.page), ListingAsSeen(html.listing, p.leftMargin)) << l.name;
        const std::set<std::string> ids = AnchorsOf(html.page);
        for (const std::string& link : LinksOf(html.page)) EXPECT_TRUE(ids.count(link)) << l.name << ": #" << link;
        EXPECT_TRUE(ids.count("L1")) << l.name;
        EXPECT_EQ(MisplacedIdentifierLinks(html.page), std::vector<std::string>{}) << l.name;
    }
}

// On a printer long lines are wrapped and reserved words overprinted: the printed bytes
// stay the same with the capture on, and the page still links every line it shows.
TEST_F(HtmlPageTest, PrinterListingIsUnchanged) {
    ParamBlock p = FullListingParams();
    p.printerColumnWidth = 40;
    p.leftMargin = 2;
    p.reservedWordEmbolding = EmboldMode::DblULn;
    p.lexicalLevels = p.blockLevels = OnOff::On;
    const HtmlRun plain = RunListing(dir, "SHOP.PAS", p, false, true);
    const HtmlRun html = RunListing(dir, "SHOP.PAS", p, true, true);
    ASSERT_NE(plain.listing.find('\r'), std::string::npos);
    EXPECT_EQ(plain.listing, html.listing);
    const std::set<std::string> ids = AnchorsOf(html.page);
    for (const std::string& link : LinksOf(html.page)) EXPECT_TRUE(ids.count(link)) << "#" << link;
    for (int n = 1; n <= 28; ++n) EXPECT_TRUE(ids.count("L" + std::to_string(n))) << n;
    EXPECT_EQ(MisplacedIdentifierLinks(html.page), std::vector<std::string>{});
}

TEST_F(HtmlPageTest, FatalErrorStillGivesACompletePage) {
    dir.write("BAD.PAS", "program Bad;\nvar A: Integer;\nbegin\n  A := 1 \xA7 2\nend.\n");
    const HtmlRun r = RunListing(dir, "BAD.PAS", FullListingParams(), true);
    EXPECT_NE(r.listing.find("Error in source:"), std::string::npos);
    EXPECT_EQ(ListingTextOf(r.page), ListingAsSeen(r.listing));
    const std::set<std::string> ids = AnchorsOf(r.page);
    for (const std::string& link : LinksOf(r.page)) EXPECT_TRUE(ids.count(link)) << "#" << link;
}

TEST(HtmlPageNameTest, NamesAreSafeAndDistinct) {
    std::vector<std::string> taken;
    struct Case {
        std::string_view input, page;
    } cases[] = {
        {"src/MAIN.PAS", "MAIN.html"},
        {"other/main.pas", "main-2.html"},  // same name in another directory
        {"INDEX.PAS", "INDEX-listing.html"},
        {"we ird<&>.pas", "we_ird___.html"},
        {"../.hidden", "file.hidden.html"},
        {"C:\\DOS\\TOOLS.PAS", "TOOLS.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlPageName(c.input, taken), c.page) << c.input;
}

TEST(HtmlIndexTest, ListsFilesWithTheirCounts) {
    const std::string index = RenderHtmlIndex({{"A.PAS", "A.html", 3, 12, false}, {"B<1>.PAS", "", 0, 0, true}});
    EXPECT_NE(index.find("<a href=\"A.html\">A.PAS</a></td><td class=\"n\">3</td><td class=\"n\">12</td>"),
              std::string::npos);
    EXPECT_NE(index.find("<td>B&lt;1&gt;.PAS</td>"), std::string::npos);
    EXPECT_NE(index.find("errors reported"), std::string::npos);
}

}  // namespace
}  // namespace kaldo::test
