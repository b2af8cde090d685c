#include "scanner/listing/printer.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/listing/page_writer.h"
#include "tests/scanner/listing/listing_fixture.h"

namespace kaldo::test {
namespace {

TEST(PrinterSequenceTest, CommandStringsDecodeByTheTable) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"@@@", "\x1b@"},
        {"@@", "@"},
        {"@", "\x1b"},
        {"@E",
         "\x1b"
         "E"},
        {"@@@@", "\x1b@\x1b"},  // three first, then the single one
        {"^[", "\x1b"},
        {"^L", "\f"},
        {"^A^]", "\x01\x1d"},
        {"^^", "^"},
        {"^a", ""},   // not a letter from A to ]: nothing, both skipped
        {"x^", "x"},  // a circumflex at the end
        {"#013#010", "\r\n"},
        {"#027E",
         "\x1b"
         "E"},
        {"##", "#"},
        {"A##B", "A#B"},
        {"#13", "\x0d"},  // a short number uses what is there
        {"#1", "\x01"},
        {"#1x2Z", std::string_view("\0Z", 2)},  // not a number: 0
        {"#300", "\x2c"},                       // the low byte of a number above 255
        {"plain", "plain"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(DecodePrinterSequence(in).view(), out) << in;
    EXPECT_EQ(DecodePrinterSequence("#").view(), std::string_view("\0", 1));
}

TEST(PrinterSequenceTest, SentOnlyToAPrinterWithSomethingToList) {
    {
        ListingFixture f;
        f.ToPrinterFile();
        SendPrinterSequence(f.scan, "@E#027&l1O");
        EXPECT_EQ(f.Output(),
                  "\x1b"
                  "E\x1b&l1O");
    }
    {
        ListingFixture f;  // a listing file
        SendPrinterSequence(f.scan, "@E");
        EXPECT_EQ(f.Output(), "");
    }
    {
        ListingFixture f;
        f.ToPrinterFile();
        f.scan.Params.sourceListing = SourceListingMode::Off;
        f.scan.Params.crossReference = CrossRefMode::Off;
        SendPrinterSequence(f.scan, "@E");
        EXPECT_EQ(f.Output(), "");
    }
}

TEST(PrinterOutputTest, OverprintsFollowTheLineAfterACarriageReturn) {
    ListingFixture f;
    f.ToPrinterFile();
    ParamBlock& p = f.scan.Params;
    p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
    p.topMargin = 0;
    p.leftMargin = 4;
    f.scan.listing.EmboldLine1 = "BEGIN";
    f.scan.listing.EmboldLine2 = "_____xxxxxxxxxx";
    WriteListingLine(f.scan, "BEGIN x");
    f.scan.listing.EmboldLine1.clear();
    f.scan.listing.EmboldLine2.clear();
    WriteListingLine(f.scan, "x := 1;");
    WriteListingLine(f.scan, "");
    EXPECT_EQ(f.Output(),
              "    BEGIN x\r    BEGIN\r    _____xx    \r\n"  // each cut to the line's length
              "    x := 1;    \r\n"
              "    \r\n");
}

TEST(PrinterOutputTest, PageEndsWithAFormFeedByteAlone) {
    ListingFixture f;
    f.ToPrinterFile();
    ParamBlock& p = f.scan.Params;
    p.sourceHeader = p.sourcePaging = OnOff::Off;
    p.headerMarkers = OnOff::Off;
    p.sourceListing = SourceListingMode::Procedural;
    p.linesPerPage = 10;
    p.topMargin = 1;
    p.bottomMargin = 2;
    p.leftMargin = 2;
    for (int i = 0; i < 8; ++i) WriteListingLine(f.scan, "x");
    // Page 1: 1 empty line and 7 lines, then the form feed; page 2 starts with its margin.
    std::string expected = "  \r\n";
    for (int i = 0; i < 7; ++i) expected += "  x  \r\n";
    expected += "\f  \r\n  x  \r\n";
    EXPECT_EQ(f.Output(), expected);
}

TEST(WaitForPrinterTest, EscapeAtThePromptAbortsTheRun) {
    ListingFixture f("ab\x1b");
    f.ToPrinter("/nonexistent-dir/lp0");
    bool aborted = false;
    try {
        WriteListingLine(f.scan, "text");
    } catch (const ScanAbort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(f.hc.keys.Consumed(), 3u);  // two keys retried, escape gave up
    EXPECT_TRUE(f.Saw("Ready printer or hit ESC to abort parser."));
    EXPECT_TRUE(f.Saw("Parser aborted."));
    EXPECT_TRUE(f.scan.run.runCancelled);
    EXPECT_FALSE(f.scan.run.ScanActive);
    EXPECT_FALSE(f.scan.run.outputOpen);
    // The prompt is blanked again; the abort message stands in its place.
    EXPECT_EQ(f.At(3, 16, 41), "Parser aborted." + std::string(26, ' '));
}

TEST(WaitForPrinterTest, WithNobodyAtTheKeyboardItGivesUpAfterAFewRetries) {
    ListingFixture f;  // no key script: every read is the fallback
    f.ToPrinter("/nonexistent-dir/lp0");
    EXPECT_THROW(SendPrinterSequence(f.scan, "@E"), ScanAbort);
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), static_cast<std::size_t>(MaxUnattendedPrinterRetries));
    EXPECT_TRUE(f.Saw("Parser aborted."));

    ListingFixture none;
    none.hc.con.keys = nullptr;
    none.ToPrinter("/nonexistent-dir/lp0");
    EXPECT_THROW(WaitForPrinter(none.scan), ScanAbort);
}

TEST(WaitForPrinterTest, AReadyDeviceAndTheSerialPortsAreNotWaitedFor) {
    ListingFixture f("\x1b");
    f.ToPrinterFile();
    EXPECT_EQ(PrinterStatus(f.scan), PrinterReady);
    EXPECT_NO_THROW(WaitForPrinter(f.scan));
    EXPECT_EQ(f.hc.keys.Consumed(), 0u);

    ListingFixture com("\x1b");
    com.ToPrinter("/nonexistent-dir/ttyS0");
    com.scan.Params.printerPort = PrinterPort::COM1;
    EXPECT_NO_THROW(WaitForPrinter(com.scan));
    EXPECT_EQ(com.hc.keys.Consumed(), 0u);
    // Writing to a serial device that cannot be opened is a failed write, not lost output.
    EXPECT_THROW(WriteListingLine(com.scan, "x"), ScanAbort);
    EXPECT_TRUE(com.Saw("Error writing to output file."));
}

}  // namespace
}  // namespace kaldo::test
