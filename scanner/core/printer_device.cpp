#include "scanner/core/printer_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "scanner/core/scan.h"

namespace kaldo {

bool OpenPrinterDevice(Scan& scan) {
    RunState& run = scan.run;
    if (run.output) return true;
    if (run.printerDevice.empty()) return false;
    // No O_CREAT: a missing device is not ready, never a new file. O_NONBLOCK only for the
    // open itself, so a FIFO without a reader reports not ready instead of blocking.
    int fd = ::open(run.printerDevice.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    run.output = ::fdopen(fd, "ab");
    if (!run.output) {
        ::close(fd);
        return false;
    }
    run.outputBorrowed = false;
    return true;
}

}  // namespace kaldo
