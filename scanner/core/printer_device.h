// The printer port's device: the listing goes to it when the output is the printer.
#pragma once

namespace kaldo {

struct Scan;

// Opens the device that printerPort maps to (through the hooks' table) for writing,
// into run.output. Never creates a file and never waits for a FIFO's reader: false
// when the device is not ready.
bool OpenPrinterDevice(Scan& scan);

}  // namespace kaldo
