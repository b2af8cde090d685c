// The driver's parameter database "KALDO.DB": consecutive 1566-byte ParamBlock images,
// record 0 being "SYSTEM". The driver keeps the file open for its whole run, mirrors the
// keys of its first three records in a key table, reads and writes whole records, and
// removes a record by writing the remaining ones to the "$$$" file, flushing it to disk
// and renaming it over the database, so an interruption leaves either the old or the
// new database whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "params/param_block.h"
#include "params/pstr.h"

namespace kaldo {

constexpr std::size_t DatabaseSlots = 3;     // key table slots 0..2
constexpr std::uint8_t MaxAppendedRecords = 2;  // the driver appends only while fewer exist
constexpr std::uint8_t NoSelection = 255;      // SelectDatabaseKey: the user escaped

using DatabaseKey = PStr<8>;

// Where a rewrite stops as if the process had died there; only tests set it.
enum class RewriteStep : std::uint8_t { None, CopyWritten, Renamed };

struct ParamDatabase {
    std::string fileName;  // the full name found at start
    int fd = -1;
    bool writable = false;
    DatabaseKey keys[DatabaseSlots]{};  // slot n: the key of record n; empty slots have length 0
    std::uint8_t recordCount = 0;       // records in the key table
    std::uint8_t currentRecord = 0;     // the record last read or written
    bool deleteFlag = false;            // the selector deleted an entry
    // The record of the file that each slot's entry came from: deletions move the
    // entries down, and the rewrite copies exactly these records.
    std::uint8_t origin[DatabaseSlots]{0, 1, 2};
    std::size_t fileRecords = 0;  // records in the file; those past the slots are carried along
    RewriteStep interruptAfter = RewriteStep::None;

    ParamDatabase() = default;
    ParamDatabase(const ParamDatabase&) = delete;
    ParamDatabase& operator=(const ParamDatabase&) = delete;
    ~ParamDatabase();
};

enum class DbLoad : std::uint8_t { Ok, ReadError, Damaged };

// Opens path for reading and writing (for reading only when writing is not allowed).
// False with a message in error when it cannot be opened or is not a regular file.
bool OpenDatabaseFile(ParamDatabase& db, const std::string& path, std::string& error);

// Fills the key table from the open file. An empty file or one that is not a whole
// number of records is Damaged (the file is left untouched); a failing read is ReadError.
// error says why in both cases.
DbLoad LoadDatabaseKeys(ParamDatabase& db, std::string& error);

// The slot holding key (exactly equal), or -1.
int FindDatabaseKey(const ParamDatabase& db, const DatabaseKey& key);

// Record n of the file into params. False on a read error or when the file ends first;
// params then holds whatever was read.
bool ReadDatabaseRecord(ParamDatabase& db, std::size_t n, ParamBlock& params);

// params as record n (n at most the number of records: n equal to it appends), flushed to
// disk. A failed append is cut off again, so the file stays a whole number of records.
bool WriteDatabaseRecord(ParamDatabase& db, std::size_t n, const ParamBlock& params);

// The name of the rewrite file: the database's name cut after the "." of its last
// component (a "." is added when it has none), followed by "$$$".
std::string TemporaryDatabaseName(const std::string& fileName);

// Rewrites the file without the deleted entries: the records of origin[0..recordCount-1],
// then any records past the key table, go to the temporary file (created exclusively,
// owner-only), which is flushed and renamed over the database; the database is then
// reopened. On failure the database file is unchanged, the temporary file is removed and
// error says why.
bool RewriteDatabase(ParamDatabase& db, std::string& error);

// Fills the key table again from the file as it stands (after a failed rewrite).
void ReloadDatabaseKeys(ParamDatabase& db);

// False when closing reports an error.
bool CloseDatabase(ParamDatabase& db);

}  // namespace kaldo
