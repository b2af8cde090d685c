#include "scanner/listing/printer.h"

#include <cstdio>

#include "console/headless.h"
#include "scanner/core/printer_device.h"
#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/listing/page_writer.h"

namespace kaldo {

namespace {

constexpr std::string_view ReadyPrompt = "Ready printer or hit ESC to abort parser.";
constexpr std::string_view PromptBlank = "                                         ";
static_assert(PromptBlank.size() == 41);

constexpr char Escape = 27;

// True when no person can answer the prompt: no keyboard, or a key script that is used up.
bool Unattended(const Console& con) {
    if (!con.keys) return true;
    const auto* script = dynamic_cast<const ScriptedKeys*>(con.keys);
    return script && script->Exhausted();
}

// The characters of a "#" code read as a decimal number: 0 when one is not a digit (or
// there are none), the low byte of a number above 255.
char CodeValue(std::string_view digits) {
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return static_cast<char>(value & 0xFF);
}

// Gives up at the printer: the run is cancelled and the scan ends.
[[noreturn]] void AbortAtPrinter(Scan& scan) {
    RunState& run = scan.run;
    ShowSetupError(scan, "Parser aborted.");
    run.ScanActive = false;
    run.runCancelled = true;
    run.outputOpen = false;
    // Nothing more goes to the device, and the end of the run does not close it.
    if (run.output && !run.outputBorrowed) std::fclose(run.output);
    run.output = nullptr;
    throw ScanAbort{};
}

}  // namespace

std::uint8_t PrinterStatus(Scan& scan) {
    if (scan.run.output || OpenPrinterDevice(scan)) return PrinterReady;
    return PrinterIoError;
}

void WaitForPrinter(Scan& scan) {
    const RunState& run = scan.run;
    if (run.outputKind != OutputKind::Printer) return;
    if (scan.Params.printerPort == PrinterPort::COM1 || scan.Params.printerPort == PrinterPort::COM2) return;
    int unattended = 0;
    for (;;) {
        const std::uint8_t status = PrinterStatus(scan);
        if (status == PrinterReady) return;
        const std::uint8_t paperSelectError = PrinterOutOfPaper | PrinterSelected | PrinterIoError;
        if ((status & paperSelectError) == PrinterSelected) continue;  // selected but busy: poll again
        StatusText(scan, 3, MessageRow, ReadyPrompt);
        const bool nobody = Unattended(scan.con);
        const int key = ReadKey(scan.con);
        StatusText(scan, 3, MessageRow, PromptBlank);
        if (key == Escape) break;
        if (nobody && ++unattended >= MaxUnattendedPrinterRetries) break;
    }
    AbortAtPrinter(scan);
}

PStr<255> DecodePrinterSequence(std::string_view s) {
    PStr<255> out{};
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        const bool hasNext = i + 1 < n;
        if (c == '#') {
            if (hasNext && s[i + 1] == '#') {
                out.push_back('#');
                i += 2;
            } else {
                out.push_back(CodeValue(s.substr(i + 1, 3)));
                i += 4;
            }
        } else if (c == '^') {
            if (hasNext && s[i + 1] == '^')
                out.push_back('^');
            else if (hasNext && s[i + 1] >= 'A' && s[i + 1] <= ']')
                out.push_back(static_cast<char>(s[i + 1] - 64));
            i += 2;
        } else if (c == '@') {
            if (i + 2 < n && s[i + 1] == '@' && s[i + 2] == '@') {
                out.push_back(Escape);
                out.push_back('@');
                i += 3;
            } else if (hasNext && s[i + 1] == '@') {
                out.push_back('@');
                i += 2;
            } else {
                out.push_back(Escape);
                i += 1;
            }
        } else {
            out.push_back(c);
            i += 1;
        }
    }
    return out;
}

void SendPrinterSequence(Scan& scan, std::string_view commands) {
    const ParamBlock& p = scan.Params;
    if (commands.empty() || scan.run.outputKind != OutputKind::Printer) return;
    if (p.sourceListing == SourceListingMode::Off && p.crossReference == CrossRefMode::Off) return;
    WaitForPrinter(scan);
    WriteOutputBytes(scan, DecodePrinterSequence(commands).view());
    FlushOutput(scan);
}

}  // namespace kaldo
