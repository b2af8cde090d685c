/*
 * Loads a file of fixed-size parameter records into memory, finds one by key, and writes a new
 * file holding a single record. ReadDatabase checks the file's kind and size before reading and
 * hands over records once the whole image has arrived; FindRecord then searches that vector.
 * WriteNewDatabase leaves the writing and renaming to ReplacementFile and turns the step that
 * failed into a message for the caller.
 */
#include "console/param_db.h"

#include "console/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kaldo {

namespace {

std::string Why(int err) { return std::strerror(err); }

std::string_view TrimBlanks(std::string_view v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Trailing spaces and ASCII case do not count, so "system" matches "SYSTEM  "; leading spaces do.
bool SameKey(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

}  // namespace

DbReadResult ReadDatabase(const std::string& path) {
    DbReadResult result{false, {}, {}};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.message = "cannot open " + path + ": " + Why(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.message = "cannot read " + path + ": " + Why(errno);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.message = path + " is not a regular file";
        ::close(fd);
        return result;
    }
    auto size = static_cast<std::size_t>(st.st_size);
    // Past this check and the next there is at least one whole record, which records[0] below
    // needs; 3132 bytes, for example, give two.
    if (size == 0) {
        result.message = path + " is empty: it holds no parameter record";
        ::close(fd);
        return result;
    }
    if (size % ParamBlockSize != 0) {
        result.message = path + " is damaged: its size of " + std::to_string(size) +
                         " bytes is not a whole number of " + std::to_string(ParamBlockSize) + "-byte records";
        ::close(fd);
        return result;
    }
    std::vector<ParamBlock> records(size / ParamBlockSize);
    int err = 0;
    std::size_t got = ReadFull(fd, RecordBytes(records[0]), size, -1, err);
    // A file that grows while it is read is not taken either: the image must be whole.
    std::uint8_t extra = 0;
    bool longer = got == size && ReadFull(fd, &extra, 1, -1, err) == 1;
    ::close(fd);
    if (err != 0) {
        result.message = "error reading " + path + ": " + Why(err);
        return result;
    }
    // A short count with no error means the file shrank after fstat took its size.
    if (got != size || longer) {
        result.message = "error reading " + path + ": the file changed while it was read";
        return result;
    }
    result.ok = true;
    result.records = std::move(records);
    return result;
}

const ParamBlock* FindRecord(const std::vector<ParamBlock>& records, std::string_view key) {
    // The pointer returned leads into the caller's vector and holds until that vector is changed
    // or destroyed.
    for (const ParamBlock& r : records)
        if (SameKey(r.recordKey.view(), key)) return &r;
    return nullptr;
}

bool WriteNewDatabase(const std::string& path, const ParamBlock& record, bool overwrite, std::string& error) {
    if (path.empty()) {
        error = "no database file name given";
        return false;
    }
    struct stat st {};
    // An early refusal before anything is written; lstat does not follow links, so a dangling
    // symbolic link counts as existing too.
    if (!overwrite && ::lstat(path.c_str(), &st) == 0) {
        error = path + " already exists";
        return false;
    }

    ReplacementFile file;
    ReplacementFile::Finish finish;  // owner-only, like the database it may replace
    // The rename step applies the same rule, so a path that appeared after the lstat above is
    // still refused, as Step::Exists.
    finish.replace = overwrite;
    finish.syncFolder = true;
    // Each step runs only if the one before it succeeded; after a failure the temporary file is
    // removed when file goes out of scope.
    if (file.Create(path) && file.Write(RecordBytes(record), ParamBlockSize) && file.Commit(finish)) return true;
    const std::string why = Why(file.error());
    switch (file.failedStep()) {
        case ReplacementFile::Step::Create:
            error = "cannot create a temporary file in " + DirectoryOf(path) + ": " + why;
            break;
        case ReplacementFile::Step::Write:
        case ReplacementFile::Step::Close: error = "cannot write " + file.tempPath() + ": " + why; break;
        case ReplacementFile::Step::Flush: error = "cannot flush " + file.tempPath() + ": " + why; break;
        case ReplacementFile::Step::Exists: error = path + " already exists"; break;
        default: error = (overwrite ? "cannot replace " : "cannot create ") + path + ": " + why; break;
    }
    return false;
}

}  // namespace kaldo
