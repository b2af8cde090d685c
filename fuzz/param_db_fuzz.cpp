// The parameter database readers on arbitrary files: the input is "KALDO.DB". The
// batch front end's whole-file reader takes it or refuses it; the driver's start-up
// loads its keys and the SYSTEM record, then reads a combination (F9), saves one onto a
// new or existing slot and deletes one (F10), each through the selector with scripted
// keys. The two readers must agree on which files they refuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/driver_state.h"
#include "fuzz/fuzz_support.h"
#include "console/param_db.h"

namespace {

std::string ExtendedKey(int code) { return std::string(1, '\0') + static_cast<char>(code); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kaldo::fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaldo;
    using namespace kaldo::fuzz;
    RemoveAllBut({});
    WriteFile("KALDO.DB", data, size);

    const DbReadResult whole = ReadDatabase("KALDO.DB");
    if (whole.ok) (void)FindRecord(whole.records, "SYSTEM");

    HeadlessDisplay display;
    // F9: Down, Return. F10: Down, "X", Return (names or renames slot 1 and writes it),
    // F10: Down, Del, "y", Esc (deletes it again, writes nothing more).
    CyclingKeys keys(ExtendedKey(Key::Down) + "\r" + ExtendedKey(Key::Down) + "X\r\r" + ExtendedKey(Key::Down) +
                     ExtendedKey(Key::Del) + "y\x1b");
    Console con;
    con.display = &display;
    con.keys = &keys;
    DetectVideo(con);
    DriverState st(con);
    st.soughtKey = "SYSTEM";
    InitWindows(con, st.params);
    const DbOpenResult opened = OpenDatabase(st, "KALDO.DB");
    // A file either reader refuses is refused by both (the driver reads only three).
    if (opened == DbOpenResult::Ok && !whole.ok) std::abort();
    if (opened != DbOpenResult::Ok) return 0;
    ReadCombination(st);
    SaveCombination(st);
    SaveCombination(st);
    // Whatever the saves did, the file is still whole records.
    const DbReadResult after = ReadDatabase("KALDO.DB");
    if (!after.ok) std::abort();
    return 0;
}
