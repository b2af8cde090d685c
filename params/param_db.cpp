/*
 * Loads a parameter database into memory in one pass, finds records in the loaded vector, and
 * creates a one-record database that appears under its final name only once its bytes are on disk.
 * The work is done on raw descriptors by small helpers that report failure through errno values,
 * which the public functions turn into message text. No state is kept between calls, and a found
 * record is a pointer into the caller's own vector.
 */
#include "params/param_db.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kaldo {

namespace {

std::string Why(int err) { return std::strerror(err); }

// Reads exactly n bytes unless the file ends or fails first; returns the count read.
std::size_t ReadFully(int fd, std::uint8_t* to, std::size_t n, int& err) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, to + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            // Written only on failure, so the caller must set err to zero first; reaching the end
            // of the file shows only as a short count.
            err = errno;
            break;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

// Continues after partial writes. On false, errno still holds the cause for the caller to report.
bool WriteFully(int fd, const std::uint8_t* from, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, from + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

std::string_view TrimBlanks(std::string_view v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Trailing blanks and ASCII case don't count: "system  " and "SYSTEM" both compare as six equal
// characters, and an all-blank key equals an empty one.
bool SameKey(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Moves from onto to, failing with EEXIST when to exists.
int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // These two mean that the file system or kernel lacks the flag; any other error, EEXIST
    // included, is final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot rename without replacing: a hard link is just as exclusive.
    if (::link(from, to) != 0) return errno;
    ::unlink(from);
    return 0;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/KALDO.DB" would yield an empty string instead of the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable; a directory that cannot be opened is not an error.
void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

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
    // Zero would pass the whole-number test below, and records[0] would then not exist.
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
    // The vector's storage is contiguous, so one read starting at the first record fills them all.
    std::size_t got = ReadFully(fd, RecordBytes(records[0]), size, err);
    // A file that grows while it is read is not taken either: the image must be whole.
    std::uint8_t extra = 0;
    bool longer = got == size && ReadFully(fd, &extra, 1, err) == 1;
    ::close(fd);
    // Tested before the count, since a failed read is also short and would be reported as a
    // changed file.
    if (err != 0) {
        result.message = "error reading " + path + ": " + Why(err);
        return result;
    }
    if (got != size || longer) {
        result.message = "error reading " + path + ": the file changed while it was read";
        return result;
    }
    result.ok = true;
    result.records = std::move(records);
    return result;
}

// The pointer is valid only while the vector lives and is not resized; null means no match.
const ParamBlock* FindRecord(const std::vector<ParamBlock>& records, std::string_view key) {
    for (const ParamBlock& r : records)
        if (SameKey(r.recordKey.view(), key)) return &r;
    return nullptr;
}

bool WriteNewDatabase(const std::string& path, const ParamBlock& record, bool overwrite, std::string& error) {
    if (path.empty()) {
        error = "no database file name given";
        return false;
    }
    // An early refusal that also catches dangling symbolic links; the exclusive rename below still
    // decides if the path appears meanwhile.
    struct stat st {};
    if (!overwrite && ::lstat(path.c_str(), &st) == 0) {
        error = path + " already exists";
        return false;
    }

    // A rename cannot cross file systems, hence the shared directory: "db/KALDO.DB" gives the
    // template "db/.KALDO.DB.XXXXXX", whose X's mkostemp overwrites in place.
    std::string dir = DirectoryOf(path);
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0) {
        error = "cannot create a temporary file in " + dir + ": " + Why(errno);
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        error = what + ": " + Why(err);
        return false;
    };
    if (!WriteFully(fd, RecordBytes(record), ParamBlockSize)) return fail("cannot write " + temp, errno);
    // Flushed before the rename, so that a crash cannot leave the final name on unwritten data.
    if (::fsync(fd) != 0) return fail("cannot flush " + temp, errno);
    int closed = ::close(fd);
    // Keeps fail from closing the descriptor a second time.
    fd = -1;
    if (closed != 0) return fail("cannot write " + temp, errno);

    if (overwrite) {
        if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path, errno);
    } else {
        int err = RenameNoReplace(temp.c_str(), path.c_str());
        if (err == EEXIST) {
            ::unlink(temp.c_str());
            error = path + " already exists";
            return false;
        }
        if (err != 0) return fail("cannot create " + path, err);
    }
    SyncDirectory(dir);
    return true;
}

}  // namespace kaldo
