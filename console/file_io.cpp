/*
 * Transfers byte ranges despite interruptions and partial results, waits for children, and
 * replaces files through a temporary one. A replacement goes through Create, Write, Close and
 * Install in that order, and the target's name is not touched before Install. A failing system
 * call in these steps records the step and error number, then discards the temporary file.
 */
#include "console/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kaldo {

// A negative at reads from the descriptor's own position, otherwise the position is left alone. If
// 10 bytes are wanted and the first read gives 6, the next asks for 4 at at + 6. A short count
// with err 0 means the end of the file.
std::size_t ReadFull(int fd, void* to, std::size_t n, off_t at, int& err) {
    auto* p = static_cast<std::uint8_t*>(to);
    std::size_t done = 0;
    err = 0;
    while (done < n) {
        const ssize_t r = at < 0 ? ::read(fd, p + done, n - done)
                                 : ::pread(fd, p + done, n - done, at + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err = errno;
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

bool WriteFull(int fd, const void* from, std::size_t n, off_t at) {
    const auto* p = static_cast<const std::uint8_t*>(from);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = at < 0 ? ::write(fd, p + done, n - done)
                                 : ::pwrite(fd, p + done, n - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for callers that report it.
            if (w == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// One successful read is enough here: the result may be less than n, and 0 means the end.
ssize_t ReadSome(int fd, void* to, std::size_t n) {
    ssize_t r;
    do {
        r = ::read(fd, to, n);
    } while (r < 0 && errno == EINTR);
    return r;
}

pid_t WaitForChild(pid_t pid, int& status) {
    pid_t w;
    do {
        w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    return w;
}

namespace {

// Moves from onto to, failing with EEXIST when to exists.
int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors lead to the link below; others, EEXIST included, go straight to the
    // caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot rename without replacing: a hard link is just as exclusive.
    if (::link(from, to) != 0) return errno;
    ::unlink(from);
    return 0;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

// The error number arrives by value, so the close and unlink in Discard cannot change what is
// recorded.
bool ReplacementFile::Fail(Step step, int err) {
    step_ = step;
    error_ = err;
    Discard();
    return false;
}

// Releases only what is still held, so it can run again after a failure, on reuse by Create and in
// the destructor.
void ReplacementFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (tempExists_) ::unlink(temp_.c_str());
    tempExists_ = false;
}

bool ReplacementFile::Create(const std::string& path, const std::string& tempPath) {
    Discard();
    path_ = path;
    step_ = Step::None;
    error_ = 0;
    if (!tempPath.empty()) {
        temp_ = tempPath;
        // A stale file of this name is ours to replace: the exclusive create below never
        // writes through whatever stands there.
        ::unlink(temp_.c_str());
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } else {
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        // For "out/a.lst" the template is "out/.a.lst.XXXXXX"; mkostemp fills in the X's in place.
        // Staying in the target's folder lets a rename move it, which does not work across file
        // systems.
        temp_ = dir + "." + base + ".XXXXXX";
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);  // exclusive, mode 0600
    }
    if (fd_ < 0) return Fail(Step::Create, errno);
    tempExists_ = true;
    return true;
}

bool ReplacementFile::Write(const void* data, std::size_t n) {
    if (fd_ < 0) return false;
    // After a failure fd_ is -1, so later calls return false and the first error is kept.
    return WriteFull(fd_, data, n) || Fail(Step::Write, errno);
}

bool ReplacementFile::Close(const Finish& finish) {
    if (fd_ < 0) return false;
    if (finish.mode && ::fchmod(fd_, *finish.mode) != 0) return Fail(Step::Write, errno);
    if (finish.sync && ::fsync(fd_) != 0) return Fail(Step::Flush, errno);
    if (finish.modified) {
        const struct timespec times[2] = {{*finish.modified, 0}, {*finish.modified, 0}};
        if (::futimens(fd_, times) != 0) return Fail(Step::Write, errno);
    }
    const int closed = ::close(fd_);
    // Cleared before the result is checked: Fail calls Discard, which would otherwise close the
    // same descriptor number twice.
    fd_ = -1;
    if (closed != 0) return Fail(Step::Close, errno);
    return true;
}

bool ReplacementFile::Install(const Finish& finish) {
    // Needs a Close that succeeded; an open or discarded file is refused without recording an
    // error.
    if (!tempExists_ || fd_ >= 0) return false;
    if (finish.replace) {
        if (::rename(temp_.c_str(), path_.c_str()) != 0) return Fail(Step::Rename, errno);
    } else if (const int err = RenameNoReplace(temp_.c_str(), path_.c_str()); err != 0) {
        return Fail(err == EEXIST ? Step::Exists : Step::Rename, err);
    }
    // The temporary name is gone, so Discard must not unlink it later.
    tempExists_ = false;
    if (finish.syncFolder) SyncDirectory(DirectoryOf(path_));
    return true;
}

std::string ReplacementFile::Describe() const {
    const std::string why = std::strerror(error_);
    switch (step_) {
        case Step::None: return {};
        case Step::Create: return "cannot create a file beside " + path_ + ": " + why;
        case Step::Write: return "cannot write " + path_ + ": " + why;
        case Step::Flush: return "cannot flush " + path_ + ": " + why;
        case Step::Close: return "cannot write " + path_ + ": " + why;
        case Step::Rename: return "cannot replace " + path_ + ": " + why;
        case Step::Exists: return path_ + " already exists";
    }
    return {};
}

// "a.txt" gives ".", "/a.txt" gives "/" and "x/y/a.txt" gives "x/y".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Flushes the folder's entries, such as a rename just made; failures are not reported.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace kaldo
