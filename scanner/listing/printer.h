// The printer: its status as the PC printer service reports it, the wait for a ready
// printer with the abort prompt, and the command strings sent before and after a listing.
#pragma once

#include <cstdint>
#include <string_view>

#include "params/pstr.h"

namespace kaldo {

struct Scan;

// Printer status bits: 7 not busy, 5 out of paper, 4 selected, 3 I/O error.
constexpr std::uint8_t PrinterNotBusy = 0x80, PrinterOutOfPaper = 0x20, PrinterSelected = 0x10, PrinterIoError = 0x08;
constexpr std::uint8_t PrinterReady = PrinterNotBusy | PrinterSelected;  // 144
static_assert(PrinterReady == 144);

// Unattended retries of the ready prompt (no keyboard, or a key script used up) before the
// wait gives up as if escape had been pressed.
constexpr int MaxUnattendedPrinterRetries = 3;

// The status of the printer port: ready (144) once its device is open for writing (the
// device is opened here when it is not yet), otherwise an I/O error.
std::uint8_t PrinterStatus(Scan& scan);

// Returns when the printer is ready. While it is not, "Ready printer or hit ESC to abort
// parser." asks for a key; escape shows "Parser aborted.", cancels the run and ends the
// scan (ScanAbort). Returns at once for a file and for COM1 and COM2.
void WaitForPrinter(Scan& scan);

// The bytes a printer command string stands for: "@" escape, "@@" an at sign, "@@@"
// escape and an at sign, "^" and a letter a control character, "^^" a circumflex,
// "#" and three digits a byte, "##" a number sign.
PStr<255> DecodePrinterSequence(std::string_view commands);

// Sends a command string to the printer (nothing for a file, an empty string or a run
// with no listing).
void SendPrinterSequence(Scan& scan, std::string_view commands);

}  // namespace kaldo
