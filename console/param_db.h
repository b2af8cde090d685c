// The parameter database file: consecutive 1566-byte ParamBlock images with no header,
// record 0 being "SYSTEM". Reading takes the whole file or nothing; a new database is
// written through a private temporary file and renamed into place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "params/param_block.h"

namespace kaldo {

struct DbReadResult {
    bool ok;
    std::vector<ParamBlock> records;
    std::string message;  // why the read failed; empty when ok
};

// Fails, with no records, on a missing or unreadable file, an empty one, or one whose
// size is not a whole number of records.
DbReadResult ReadDatabase(const std::string& path);

// The first record whose recordKey equals key, ignoring case and trailing blanks.
const ParamBlock* FindRecord(const std::vector<ParamBlock>& records, std::string_view key);

// Writes a database of this one record at path. The image goes to a temporary file in
// the same directory (created exclusively, owner-only), is flushed to disk and then
// renamed over path. An existing path is refused unless overwrite; the temporary file
// is removed whenever the write fails.
bool WriteNewDatabase(const std::string& path, const ParamBlock& record, bool overwrite, std::string& error);

}  // namespace kaldo
