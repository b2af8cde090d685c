#include "driver/param_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kaldo {

namespace {

std::string Why(int err) { return std::strerror(err); }

off_t RecordOffset(std::size_t n) { return static_cast<off_t>(n * ParamBlockSize); }

// Reads one record image at record n; the count of bytes read (short at the file's end).
std::size_t ReadAt(int fd, std::size_t n, std::uint8_t* to, int& err) {
    std::size_t done = 0;
    err = 0;
    while (done < ParamBlockSize) {
        ssize_t r = ::pread(fd, to + done, ParamBlockSize - done, RecordOffset(n) + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err = errno;
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

bool WriteAll(int fd, const std::uint8_t* from, std::size_t n, off_t at) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = at < 0 ? ::write(fd, from + done, n - done)
                           : ::pwrite(fd, from + done, n - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int OpenForRecords(const std::string& path, bool& writable) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

void ResetOrigins(ParamDatabase& db) {
    for (std::size_t i = 0; i < DatabaseSlots; ++i) db.origin[i] = static_cast<std::uint8_t>(i);
}

}  // namespace

ParamDatabase::~ParamDatabase() { CloseDatabase(*this); }

bool OpenDatabaseFile(ParamDatabase& db, const std::string& path, std::string& error) {
    CloseDatabase(db);
    bool writable = false;
    int fd = OpenForRecords(path, writable);
    if (fd < 0) {
        error = "cannot open " + path + ": " + Why(errno);
        return false;
    }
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
    if (size == 0) {
        error = "KALDO.DB is empty: it holds no parameter record.";
        return DbLoad::Damaged;
    }
    if (size % ParamBlockSize != 0) {
        error = "KALDO.DB is damaged: " + std::to_string(size) + " bytes are not whole " +
                std::to_string(ParamBlockSize) + "-byte records.";
        return DbLoad::Damaged;
    }
    db.fileRecords = size / ParamBlockSize;
    const std::size_t listed = std::min(db.fileRecords, DatabaseSlots);
    for (std::size_t n = 0; n < listed; ++n) {
        ParamBlock record{};
        int err = 0;
        if (ReadAt(db.fd, n, RecordBytes(record), err) != ParamBlockSize) {
            error = "KALDO.DB cannot be read: " + (err ? Why(err) : std::string("the file is shorter than it was"));
            return DbLoad::ReadError;
        }
        db.keys[n] = record.recordKey;
        db.recordCount = static_cast<std::uint8_t>(n + 1);
    }
    return DbLoad::Ok;
}

int FindDatabaseKey(const ParamDatabase& db, const DatabaseKey& key) {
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
    if (db.fd < 0 || !db.writable || n > db.fileRecords) return false;
    const bool append = n == db.fileRecords;
    if (!WriteAll(db.fd, RecordBytes(params), ParamBlockSize, RecordOffset(n)) || ::fsync(db.fd) != 0) {
        if (append) (void)::ftruncate(db.fd, RecordOffset(n));
        return false;
    }
    if (append) {
        ++db.fileRecords;
        SyncDirectory(DirectoryOf(db.fileName));
    }
    return true;
}

std::string TemporaryDatabaseName(const std::string& fileName) {
    std::size_t slash = fileName.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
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
    // A rewrite file left by an interrupted run is ours to replace; whoever placed it,
    // the exclusive create below never writes through it.
    ::unlink(temp.c_str());
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        error = "cannot create " + temp + ": " + Why(errno);
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        if (out >= 0) ::close(out);
        ::unlink(temp.c_str());
        error = what + ": " + Why(err);
        return false;
    };

    ParamBlock record{};
    auto copy = [&](std::size_t from) {
        int err = 0;
        if (ReadAt(db.fd, from, RecordBytes(record), err) != ParamBlockSize) {
            errno = err ? err : EIO;
            return fail("cannot read " + db.fileName, errno);
        }
        if (!WriteAll(out, RecordBytes(record), ParamBlockSize, -1)) return fail("cannot write " + temp, errno);
        return true;
    };
    for (std::size_t i = 0; i < db.recordCount; ++i)
        if (!copy(db.origin[i])) return false;
    for (std::size_t n = DatabaseSlots; n < db.fileRecords; ++n)
        if (!copy(n)) return false;
    // The new database is readable by whoever could read the old one.
    if (::fchmod(out, st.st_mode & 0777) != 0) return fail("cannot write " + temp, errno);
    if (::fsync(out) != 0) return fail("cannot flush " + temp, errno);
    int closed = ::close(out);
    out = -1;
    if (closed != 0) return fail("cannot write " + temp, errno);
    if (db.interruptAfter == RewriteStep::CopyWritten) return false;

    if (::rename(temp.c_str(), db.fileName.c_str()) != 0) return fail("cannot replace " + db.fileName, errno);
    SyncDirectory(DirectoryOf(db.fileName));
    if (db.interruptAfter == RewriteStep::Renamed) return false;

    bool writable = false;
    int fd = OpenForRecords(db.fileName, writable);
    const int openErr = errno;
    ::close(db.fd);
    if (fd < 0) {
        db.fd = -1;
        error = "cannot reopen " + db.fileName + ": " + Why(openErr);
        return false;
    }
    db.fd = fd;
    db.writable = writable;
    db.fileRecords = db.recordCount + (db.fileRecords > DatabaseSlots ? db.fileRecords - DatabaseSlots : 0);
    ResetOrigins(db);
    return true;
}

void ReloadDatabaseKeys(ParamDatabase& db) {
    std::string ignored;
    LoadDatabaseKeys(db, ignored);
}

bool CloseDatabase(ParamDatabase& db) {
    if (db.fd < 0) return true;
    int r = ::close(db.fd);
    db.fd = -1;
    return r == 0;
}

}  // namespace kaldo
