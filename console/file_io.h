// Whole reads and writes on a file descriptor that go on after an interrupted system call,
// and a file replaced whole: written beside its destination and renamed into place, so
// that a reader finds the old file or the new one, never a part of either.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

namespace kaldo {

// Reads n bytes at offset `at` (at the file's position when `at` is negative), stopping
// early only at the file's end or on an error; returns the count read. `err` is 0, or the
// errno of the failed read.
std::size_t ReadFull(int fd, void* to, std::size_t n, off_t at, int& err);

// Writes all n bytes at offset `at` (at the file's position when `at` is negative). False
// with errno set when a write fails (EIO when one writes nothing).
bool WriteFull(int fd, const void* from, std::size_t n, off_t at = -1);

// One read of up to n bytes that goes on after an interrupting signal: the count read, 0
// at the end, or -1 with errno set.
ssize_t ReadSome(int fd, void* to, std::size_t n);

// waitpid that goes on after an interrupting signal; the pid, or -1 with errno set.
pid_t WaitForChild(pid_t pid, int& status);

// A new file for `path`, written through a temporary file in the same folder. Until
// Commit renames it into place the destination is untouched; a file never committed is
// removed when this object ends.
class ReplacementFile {
public:
    // The step that failed: what the caller's message names.
    enum class Step { None, Create, Write, Flush, Close, Rename, Exists };

    struct Finish {
        std::optional<unsigned> mode;         // permission bits; owner-only when not given
        std::optional<std::time_t> modified;  // the file's modification time; now when not given
        bool replace = true;                  // false: fail with Step::Exists when path exists
        bool sync = true;                     // flushed to disk before the rename
        bool syncFolder = false;              // also make the rename durable
    };

    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Creates the temporary file exclusively and owner-only: a unique hidden name beside
    // `path`, or `tempPath` itself when given (a stale file of that name is removed first).
    bool Create(const std::string& path, const std::string& tempPath = {});
    bool Write(const void* data, std::size_t n);
    // Sets the mode and time, flushes to disk, closes and renames over the destination.
    bool Commit(const Finish& finish) { return Close(finish) && Install(finish); }
    // Commit's two halves: the finished temporary file, then the rename.
    bool Close(const Finish& finish);
    bool Install(const Finish& finish);
    // Leaves the closed temporary file where it is, as a run stopped before the rename would.
    void Abandon() { tempExists_ = false; }
    // Removes the temporary file (also done when the object ends uncommitted).
    void Discard();

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& tempPath() const { return temp_; }
    Step failedStep() const { return step_; }
    int error() const { return error_; }  // the errno of the failed step
    // "cannot write TEMP: reason" and the like, for callers without messages of their own.
    std::string Describe() const;

private:
    bool Fail(Step step, int err);

    int fd_ = -1;
    bool tempExists_ = false;  // the temporary file is ours to remove
    std::string path_, temp_;
    Step step_ = Step::None;
    int error_ = 0;
};

// The folder part of a host path ("." when there is none, "/" for the root).
std::string DirectoryOf(const std::string& path);
// Makes a rename in dir durable; a folder that cannot be opened is not an error.
void SyncDirectory(const std::string& dir);

}  // namespace kaldo
