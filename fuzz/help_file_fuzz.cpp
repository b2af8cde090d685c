// The help file reader on arbitrary files: the input is "KALDO.HLP" as found at start;
// every field's help screen is shown from it on a headless screen, then the
// function-key summary.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/help.h"
#include "fuzz/fuzz_support.h"
#include "params/defaults.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kaldo::fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaldo;
    using namespace kaldo::fuzz;
    WriteFile("KALDO.HLP", data, size);
    FuzzConsole fc("", 'Y', false);
    const ParamBlock params = DefaultParamBlock();
    InitWindows(fc.con, params);
    HelpFile help;
    std::string error;
    if (!OpenHelpFile(help, "KALDO.HLP", error)) return 0;
    for (int n = -1; n <= static_cast<int>(FieldCount); ++n) ShowFieldHelp(fc.con, params, help, n);
    ShowFunctionKeyHelp(fc.con, params);
    return 0;
}
