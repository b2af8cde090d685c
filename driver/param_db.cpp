/*
 * Loads, chooses, saves and deletes numbered parameter records, keeping an in-memory table of the
 * first keys in step with the file. At start OpenDatabase opens the file, fills the table and
 * reads the record of the sought key into st.params. Later ReadCombination and SaveCombination let
 * SelectDatabaseKey pick a slot, then move one whole record between st.params and the file. Edits
 * and deletions in the selector change just the table; a deletion reaches the file through
 * RewriteDatabase, which must run before the chosen slot serves as a record number. Between a
 * deletion and that rewrite, origin links slots to records.
 */
#include "driver/param_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/dos_spooler.h"
#include "driver/driver_state.h"
#include "console/file_io.h"
#include "console/param_db.h"

namespace kaldo {

namespace {

std::string Why(int err) { return std::strerror(err); }

// Records lie back to back from byte 0, so with 1566-byte records record 2 starts at byte 3132.
// Passing the record count itself gives the end of the file, where an append goes.
off_t RecordOffset(std::size_t n) { return static_cast<off_t>(n * ParamBlockSize); }

// Reads one record image at record n; the count of bytes read (short at the file's end).
std::size_t ReadAt(int fd, std::size_t n, std::uint8_t* to, int& err) {
    return ReadFull(fd, to, ParamBlockSize, RecordOffset(n), err);
}

// Falls back to read-only just for the errors that mean writing is not allowed; a missing file,
// for instance, fails at once. On failure errno is left for the caller's message.
int OpenForRecords(const std::string& path, bool& writable) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

// Slot i stands for record i. This holds after a load and after a completed rewrite, the two
// places that call it.
void ResetOrigins(ParamDatabase& db) {
    for (std::size_t i = 0; i < DatabaseSlots; ++i) db.origin[i] = static_cast<std::uint8_t>(i);
}

}  // namespace

ParamDatabase::~ParamDatabase() { CloseDatabase(*this); }

bool OpenDatabaseFile(ParamDatabase& db, const std::string& path, std::string& error) {
    // Closing first lets the same object be opened again without leaking its descriptor; after a
    // failure below, fd stays -1.
    CloseDatabase(db);
    bool writable = false;
    int fd = OpenForRecords(path, writable);
    if (fd < 0) {
        error = "cannot open " + path + ": " + Why(errno);
        return false;
    }
    // The check is made on the open descriptor, so it concerns the very file that will be used.
    // The record count is later taken from st_size, which counts bytes of content for a regular
    // file.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        ::close(fd);
        return false;
    }
    db.fd = fd;
    db.writable = writable;
    db.fileName = path;
    return true;
}

// The table is emptied before anything can fail, so old keys do not outlive a failed load. If a
// read fails partway, the keys already read stay and recordCount covers exactly those.
DbLoad LoadDatabaseKeys(ParamDatabase& db, std::string& error) {
    for (DatabaseKey& k : db.keys) k.clear();
    db.recordCount = 0;
    ResetOrigins(db);
    struct stat st {};
    if (db.fd < 0 || ::fstat(db.fd, &st) != 0) {
        error = "KALDO.DB cannot be read.";
        return DbLoad::ReadError;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // Zero needs its own test because it would pass the whole-record test below as a multiple of
    // the record size.
    if (size == 0) {
        error = "KALDO.DB is empty: it holds no parameter record.";
        return DbLoad::Damaged;
    }
    // Three records are 4698 bytes; a file of 4700 leaves a remainder of 2 and is refused.
    if (size % ParamBlockSize != 0) {
        error = "KALDO.DB is damaged: " + std::to_string(size) + " bytes are not whole " +
                std::to_string(ParamBlockSize) + "-byte records.";
        return DbLoad::Damaged;
    }
    // With five records in the file, fileRecords is 5 but listed is 3; records 3 and 4 get no slot
    // and are known by number alone.
    db.fileRecords = size / ParamBlockSize;
    const std::size_t listed = std::min(db.fileRecords, DatabaseSlots);
    for (std::size_t n = 0; n < listed; ++n) {
        ParamBlock record{};
        int err = 0;
        if (ReadAt(db.fd, n, RecordBytes(record), err) != ParamBlockSize) {
            // A short count with err still 0 means the file ended early, that is, it shrank after
            // its size was taken.
            error = "KALDO.DB cannot be read: " + (err ? Why(err) : std::string("the file is shorter than it was"));
            return DbLoad::ReadError;
        }
        db.keys[n] = record.recordKey;
        db.recordCount = static_cast<std::uint8_t>(n + 1);
    }
    return DbLoad::Ok;
}

int FindDatabaseKey(const ParamDatabase& db, const DatabaseKey& key) {
    // Slots from recordCount upward are not compared, so a new name typed in the selector but not
    // yet saved is not found. With duplicate keys the lowest slot wins.
    for (std::size_t i = 0; i < db.recordCount; ++i)
        if (db.keys[i] == key) return static_cast<int>(i);
    return -1;
}

bool ReadDatabaseRecord(ParamDatabase& db, std::size_t n, ParamBlock& params) {
    if (db.fd < 0) return false;
    int err = 0;
    return ReadAt(db.fd, n, RecordBytes(params), err) == ParamBlockSize;
}

bool WriteDatabaseRecord(ParamDatabase& db, std::size_t n, const ParamBlock& params) {
    // A number beyond fileRecords would leave a gap of unwritten bytes between the old end and the
    // new record, so only an existing record or the next free one is accepted.
    if (db.fd < 0 || !db.writable || n > db.fileRecords) return false;
    const bool append = n == db.fileRecords;
    if (!WriteFull(db.fd, RecordBytes(params), ParamBlockSize, RecordOffset(n)) || ::fsync(db.fd) != 0) {
        // The offset of record n is the file's old length here, so this cuts off a partly written
        // record that would make the next load report damage.
        if (append) (void)::ftruncate(db.fd, RecordOffset(n));
        return false;
    }
    // The count grows only after the record is flushed, so a failed append can be tried again at
    // the same number.
    if (append) {
        ++db.fileRecords;
        SyncDirectory(DirectoryOf(db.fileName));
    }
    return true;
}

std::string TemporaryDatabaseName(const std::string& fileName) {
    std::size_t slash = fileName.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only inside the last component: "/a.b/KALDO" has its last dot before start and
    // becomes "/a.b/KALDO.$$$", while "KALDO.DB" becomes "KALDO.$$$".
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < start) return fileName + ".$$$";
    return fileName.substr(0, dot + 1) + "$$$";
}

bool RewriteDatabase(ParamDatabase& db, std::string& error) {
    if (db.fd < 0 || !db.writable) {
        error = "KALDO.DB is not open for writing.";
        return false;
    }
    struct stat st {};
    if (::fstat(db.fd, &st) != 0) {
        error = "KALDO.DB cannot be read: " + Why(errno);
        return false;
    }
    const std::string temp = TemporaryDatabaseName(db.fileName);
    ReplacementFile out;
    // Shared way out for failures up to the rename: drops the temporary file, sets the message and
    // yields false, so callers can return its result directly.
    auto fail = [&](const std::string& what, int err) {
        out.Discard();
        error = what + ": " + Why(err);
        return false;
    };
    if (!out.Create(db.fileName, temp)) return fail("cannot create " + temp, out.error());

    ParamBlock record{};
    auto copy = [&](std::size_t from) {
        int err = 0;
        // A short read without an error number is reported as an I/O error, since err 0 would
        // produce a message describing success.
        if (ReadAt(db.fd, from, RecordBytes(record), err) != ParamBlockSize)
            return fail("cannot read " + db.fileName, err ? err : EIO);
        if (!out.Write(RecordBytes(record), ParamBlockSize)) return fail("cannot write " + temp, out.error());
        return true;
    };
    // Slots are copied in table order, each from the record it came from, so slot i becomes record
    // i of the new file.
    for (std::size_t i = 0; i < db.recordCount; ++i)
        if (!copy(db.origin[i])) return false;
    // Records without a slot follow in their old order. The loop does not run when the file has
    // three records or fewer.
    for (std::size_t n = DatabaseSlots; n < db.fileRecords; ++n)
        if (!copy(n)) return false;
    // The new database is readable by whoever could read the old one.
    ReplacementFile::Finish finish;
    finish.mode = st.st_mode & 0777;
    finish.syncFolder = true;
    if (!out.Close(finish)) {
        const bool flush = out.failedStep() == ReplacementFile::Step::Flush;
        return fail((flush ? "cannot flush " : "cannot write ") + temp, out.error());
    }
    // The two simulated interruptions return false without setting error, and neither goes through
    // fail, as a dead process would not clean up.
    if (db.interruptAfter == RewriteStep::CopyWritten) {
        out.Abandon();
        return false;
    }
    if (!out.Install(finish)) return fail("cannot replace " + db.fileName, out.error());
    if (db.interruptAfter == RewriteStep::Renamed) return false;

    // The open descriptor still refers to the old file, which the rename has detached from the
    // name; without reopening, later reads and writes would miss the new database.
    bool writable = false;
    int fd = OpenForRecords(db.fileName, writable);
    // Saved before the close below, which may change errno.
    const int openErr = errno;
    ::close(db.fd);
    if (fd < 0) {
        // The old descriptor is already closed, so it must not stay in db, where a later call
        // would use or close it again.
        db.fd = -1;
        error = "cannot reopen " + db.fileName + ": " + Why(openErr);
        return false;
    }
    db.fd = fd;
    db.writable = writable;
    // Deleting one slot of a five-record file gives 2 + 2 = 4. The test guards the unsigned
    // subtraction, which would wrap round for a file of fewer than three records.
    db.fileRecords = db.recordCount + (db.fileRecords > DatabaseSlots ? db.fileRecords - DatabaseSlots : 0);
    ResetOrigins(db);
    return true;
}

// The outcome is dropped because the caller already reports the rewrite's failure. If the
// reopening failed, fd is -1 and the load leaves an empty table.
void ReloadDatabaseKeys(ParamDatabase& db) {
    std::string ignored;
    LoadDatabaseKeys(db, ignored);
}

bool CloseDatabase(ParamDatabase& db) {
    if (db.fd < 0) return true;
    int r = ::close(db.fd);
    // Cleared even when close reports an error, so the destructor or a later open does not close
    // the same number twice.
    db.fd = -1;
    return r == 0;
}

// --- The driver's operations on the database -----------------------------------------

namespace {

// In the DOS character set these control codes are drawn as arrows.
constexpr char ArrowUp = 24, ArrowDown = 25, ArrowRight = 26;
constexpr std::string_view StartIndent = "                ";  // 16 spaces

void WriteStartLine(DriverState& st, std::string_view text) { WriteLn(st.con, text); }

std::string Quoted(const DatabaseKey& key) { return "\"" + key.str() + "\""; }

// When writing, one number past the last record is offered as a new entry while fewer than two
// exist: one record gives 1, two also give 1. Reading gives 0 and 1 for these, and -1 for an empty
// table.
int HighestNumber(const ParamDatabase& db, bool writing) {
    if (writing && db.recordCount < MaxAppendedRecords) return db.recordCount;
    return db.recordCount - 1;
}

// The legend window's lines, one line end between them (the last row must not scroll).
void WriteLegend(DriverState& st, bool writing, int lowest, int highest) {
    // The writing legend fills all eight elements, the reading one five. A further line needs a
    // larger array and a taller window in SelectDatabaseKey.
    std::string lines[8];
    std::size_t count = 0;
    lines[count++] = std::string("       ") + ArrowUp + "    : Cursor Movement";
    lines[count++] = std::string("       ") + ArrowDown + "    : Cursor Movement";
    lines[count++] = "     <" + std::to_string(lowest) + "-" + std::to_string(highest) + ">  : Key Number";
    if (writing) {
        lines[count++] = "     <A-Z>  : New Key Name";
        lines[count++] = std::string("       ") + ArrowRight + "    : Edit Key Name";
        lines[count++] = "     <Ret>  : Write Selection";
        lines[count++] = "     <Del>  : Delete Selection";
    } else {
        lines[count++] = "     <Ret>  : Read Selection";
    }
    lines[count++] = "     <Esc>  : Escape/Do Nothing";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) WriteText(st.con, "\r\n");
        WriteText(st.con, lines[i]);
    }
}

void ListNumbers(DriverState& st, int lowest, int highest) {
    SelectColours(st, ColourPair::Window);
    for (int n = lowest; n <= highest; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d: ", n);
        // The number with its colon and space takes four columns from column 9, so the key begins
        // at column 13, where ShowSlot redraws it.
        WriteAt(st.con, 9, n + 1, number);
        WriteText(st.con, st.db.keys[n].view());
    }
}

// The key of slot n at its place: reversed when selected (">" for an empty slot),
// in the window colours otherwise (a space for an empty slot).
void ShowSlot(DriverState& st, int n, bool selected) {
    SelectColours(st, selected ? ColourPair::WindowReversed : ColourPair::Window);
    const DatabaseKey& key = st.db.keys[n];
    WriteAt(st.con, 13, n + 1, key.empty() ? (selected ? ">" : " ") : key.view());
}

void OpenFramed(DriverState& st, int left, int top, int right, int bottom, std::string_view title) {
    const ParamBlock& p = st.params;
    OpenWindow(st.con, left, top, right, bottom, 1, p.frameForeground, p.frameBackground, title, p.titleForeground,
               p.textForeground, p.textBackground);
}

}  // namespace

DbOpenResult OpenDatabase(DriverState& st, const std::string& path) {
    ParamDatabase& db = st.db;
    std::string error;
    // NotFound stands for every failure to open, not just an absent file; nothing is shown here,
    // so the response is the caller's.
    if (!OpenDatabaseFile(db, path, error)) return DbOpenResult::NotFound;
    switch (LoadDatabaseKeys(db, error)) {
    case DbLoad::Ok:
        break;
    case DbLoad::ReadError:
        WriteStartLine(st, "Error in reading KALDO.DB file.");
        Beep(st.con);
        return DbOpenResult::Fatal;
    case DbLoad::Damaged:
        // Never rebuilt unasked: the user decides what becomes of a damaged file.
        WriteStartLine(st, "Error in reading KALDO.DB file.");
        WriteStartLine(st, error);
        WriteStartLine(st, "Repair or remove it, then run SEEDPARM to build a new one.");
        Beep(st.con);
        return DbOpenResult::Fatal;
    }
    if (db.fileRecords > DatabaseSlots) {
        // The records past the key table are kept through every save and deletion.
        WriteStartLine(st, std::string(StartIndent) + "KALDO.DB holds " + std::to_string(db.fileRecords) +
                               " records: only the first 3 can be chosen.");
        Beep(st.con);
    }
    int chosen = FindDatabaseKey(db, st.soughtKey);
    if (chosen < 0) {
        WriteStartLine(st, std::string(StartIndent) + "Unable to find key: " + Quoted(st.soughtKey));
        Beep(st.con);
        chosen = 0;
    }
    WriteStartLine(st, std::string(StartIndent) + "Loading data base record with key: " + Quoted(st.soughtKey));
    Delay(st.con, 4000);
    if (!ReadDatabaseRecord(db, static_cast<std::size_t>(chosen), st.params)) {
        WriteStartLine(st, "Error in reading KALDO.DB file.");
        Beep(st.con);
        return DbOpenResult::Fatal;
    }
    // Set only after a successful read; the selector starts its highlight from this slot.
    db.currentRecord = static_cast<std::uint8_t>(chosen);
    return DbOpenResult::Ok;
}

// Returns the chosen slot or NoSelection and leaves reading or writing the record to the caller.
// Names edited here and entries deleted stay in the table even when the user escapes.
std::uint8_t SelectDatabaseKey(DriverState& st, bool writing) {
    ParamDatabase& db = st.db;
    Console& con = st.con;
    const int lowest = 0;
    int highest = HighestNumber(db, writing);
    if (highest < lowest) {  // no record to offer: the key table could not be filled
        Beep(con);
        return NoSelection;
    }

    // The frames leave eight inner rows for writing and five for reading, exactly the legend's
    // line counts.
    if (writing) OpenFramed(st, 40, 7, 77, 16, " Database Key Options ");
    else OpenFramed(st, 40, 8, 77, 14, " Database Key Options ");
    WriteLegend(st, writing, lowest, highest);
    OpenFramed(st, 6, 4, 38, 19, writing ? " Writing Database Selector " : " Reading Database Selector ");
    // The cursor's place in the new window is kept so that it can be parked there before each key,
    // away from the highlighted slot.
    const int restX = WhereX(con), restY = WhereY(con);

    if (!writing && st.parametersModified) {
        SelectColours(st, ColourPair::Window);
        WriteAt(con, 1, 13, "WARNING: Parameters not saved.");
        Beep(con);
    }
    ListNumbers(st, lowest, highest);

    int selection = db.currentRecord;
    bool emptyMessageShown = false;
    std::uint8_t result = NoSelection;
    for (bool done = false; !done;) {
        ShowSlot(st, selection, true);
        GotoXY(con, restX, restY);
        int key = ReadDriverKey(st);
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        if (emptyMessageShown) {
            SelectColours(st, ColourPair::Window);
            WriteAt(con, 9, 12, "                ");
            emptyMessageShown = false;
        }
        DatabaseKey& slot = db.keys[selection];
        // Slot 0 can be chosen and overwritten but neither renamed nor deleted.
        const bool editable = writing && selection != 0;
        if (key == Extended(Key::Up) || key == Extended(Key::Down)) {
            ShowSlot(st, selection, false);
            if (key == Extended(Key::Up)) selection = selection == lowest ? highest : selection - 1;
            else selection = selection == highest ? lowest : selection + 1;
        } else if (key >= '0' && key <= '9') {
            ShowSlot(st, selection, false);
            // A digit outside the offered range beeps and keeps the selection; the slot just drawn
            // as normal is highlighted again at the top of the loop.
            if (key - '0' >= lowest && key - '0' <= highest) selection = key - '0';
            else Beep(con);
        } else if (editable && ((key == Extended(Key::Right) && !slot.empty()) || (key >= 'A' && key <= 'Z'))) {
            // The right arrow starts the edit with the name's own first character, a letter with
            // itself. On an empty slot the arrow has no such character, so it falls through to the
            // beep.
            const int first = key == Extended(Key::Right) ? static_cast<unsigned char>(slot[0]) : key;
            SelectColours(st, ColourPair::Window);
            WriteAt(con, 1, 12, "Editing entry. <Return> exits.");
            GotoXY(con, 13, selection + 1);
            EditTextField(st, first, slot, 8, false, false);
            SelectColours(st, ColourPair::Window);
            WriteAt(con, 1, 12, std::string(30, ' '));
        } else if (editable && !slot.empty() && key == Extended(Key::Del)) {
            SelectColours(st, ColourPair::Window);
            WriteAt(con, 1, 12, " Delete this entry? <y,N>: ");
            const int answer = ReadDriverKey(st);
            if (answer == 'Y' || answer == 'y') {
                db.deleteFlag = true;
                // Later entries move down together with their origins. Deleting slot 1 of three
                // turns origin from {0, 1, 2} into {0, 2, 2}; with recordCount at 2, the rewrite
                // then copies records 0 and 2.
                for (int k = selection; k + 1 < db.recordCount; ++k) {
                    db.keys[k] = db.keys[k + 1];
                    db.origin[k] = db.origin[k + 1];
                }
                db.keys[db.recordCount - 1].clear();
                --db.recordCount;
                --highest;
                SelectColours(st, ColourPair::Window);
                ClrScr(con);
                ListNumbers(st, lowest, highest);
            } else {
                WriteAt(con, 1, 12, std::string(26, ' '));
            }
        } else if (key == Key::Enter) {
            // An empty slot cannot be confirmed, so a record is not saved under an empty name.
            if (slot.empty()) {
                SelectColours(st, ColourPair::Window);
                WriteAt(con, 9, 12, "Empty key entry.");
                Beep(con);
                emptyMessageShown = true;
            } else {
                result = static_cast<std::uint8_t>(selection);
                done = true;
            }
        } else if (key == Key::Esc) {
            done = true;
        } else {
            Beep(con);
        }
        st.soughtKey = db.keys[selection];
    }
    // The slot's name, perhaps just edited, goes into the parameter block, which is how a new or
    // changed name reaches the file on a save.
    if (result != NoSelection) {
        db.currentRecord = result;
        st.soughtKey = db.keys[result];
        st.params.recordKey = st.soughtKey;
    }
    // One call for each of the two windows opened above; both confirming and escaping come through
    // here.
    CloseWindow(con);
    CloseWindow(con);
    return result;
}

void ReadCombination(DriverState& st) {
    ParamDatabase& db = st.db;
    const std::uint8_t n = SelectDatabaseKey(st, false);
    if (n == NoSelection) return;
    if (db.fd < 0 || n >= db.fileRecords) {
        ReportError(st, "Seek error on KALDO.DB.");
        return;
    }
    const bool ok = ReadDatabaseRecord(db, n, st.params);
    st.parametersModified = false;
    if (!ok) {
        ReportError(st, "Error in reading parameters.");
        return;
    }
    db.currentRecord = n;
    st.soughtKey = st.params.recordKey;
    // A name edited during an earlier save and then escaped exists only in the table; the key
    // stored in the record replaces it.
    db.keys[n] = st.params.recordKey;

    const ParamBlock& p = st.params;
    if (st.colourDisplay) {
        // The border has no counterpart on a terminal; the whole page takes the main colours.
        const auto attr = static_cast<std::uint8_t>(((p.mainBackground & 0x07) << 4) | (p.mainForeground & 0x0F));
        for (auto& row : st.con.Video.cells)
            for (Cell& c : row) c.attr = attr;
        MarkChanged(st.con);
    }
    // These settings are also held outside the parameter block, so loading a block must carry them
    // over.
    st.con.cgaSnow = p.cgaSnow == CgaSnowMode::Yes;
    UpdateEffectiveSpooler(st);
    ShowAllFields(st);
    st.currentField = 0;
    HighlightField(st, 0);
}

void SaveCombination(DriverState& st) {
    ParamDatabase& db = st.db;
    // Cleared first, so that a deletion from an earlier save does not cause another rewrite.
    db.deleteFlag = false;
    const std::uint8_t n = SelectDatabaseKey(st, true);
    // Handled before the selection is looked at, so a confirmed deletion is carried out even if
    // the user then escapes. The order also matters for the write: after slot 1 of three is
    // deleted, slot 1 names old record 2, which is at position 1 only in the rewritten file.
    if (db.deleteFlag) {
        std::string error;
        if (!RewriteDatabase(db, error)) {
            // The file still holds every record: the key table goes back to it, and a
            // record number chosen after the deletion would name the wrong record.
            ReloadDatabaseKeys(db);
            ReportError(st, "Error in rewriting KALDO.DB file.");
            return;
        }
    }
    if (n == NoSelection) return;
    // A number equal to fileRecords is let through, since it means an append.
    if (db.fd < 0 || n > db.fileRecords) {
        ReportError(st, "Seek error on KALDO.DB.");
        return;
    }
    // Only On is carried into the block; an effective Off leaves the stored choice as it was.
    if (PrintSpoolerInstalled() && st.effectiveSpooler == OnOff::On) st.params.printSpooler = OnOff::On;
    const bool ok = WriteDatabaseRecord(db, n, st.params);
    st.parametersModified = false;
    if (!ok) ReportError(st, "Error in saving parameters.");
    else if (n == db.recordCount && db.recordCount < MaxAppendedRecords) ++db.recordCount;
}

}  // namespace kaldo
