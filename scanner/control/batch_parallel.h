// kaldolist -j: files listed at once, their output written in input order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "scanner/control/batch.h"
#include "scanner/control/batch_output.h"

namespace kaldo {

// Lists the files on up to `options.jobs` threads, each file in its own run, and writes
// each file's listing (when it goes to standard output) and messages in input order. Each
// file's output is held until its turn; one still running then passes straight on once
// `passRunningFrom` bytes of its listing are held, so a long file is not held whole. No file is taken while the output of finished files that waits for earlier
// ones reaches `heldOutputLimit` bytes, so a slow file does not make the rest pile up in
// memory.
class ParallelRun {
public:
    // Lists file `index` on the streams given; true when it listed without an error.
    using ListFile = std::function<bool(std::size_t index, const BatchStreams& to)>;
    // For each file, the earlier file whose run it must follow (NotAfter for none): runs
    // that meet, such as two that write one listing file, keep their input order.
    static constexpr std::size_t NotAfter = static_cast<std::size_t>(-1);

    ParallelRun(const BatchOptions& options, const BatchStreams& to, std::vector<std::size_t> after, ListFile list);
    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;

    // Lists every file; returns the number that failed.
    std::size_t Run();

private:
    // One file's run as the workers and the writer see it, under lock_.
    struct Job {
        // Set when the file is taken (nil when there was no room for them). Messages to
        // the listings' file are held with the listing, in the order the run wrote both,
        // and have no stream of their own.
        std::unique_ptr<HeldOutput> listing, messages;
        bool unlisted = false;  // no streams for its output: listed when its turn comes
        bool ok = false;
        bool done = false;
        std::size_t heldBytes = 0;  // held when it was done, counted in heldBytes_
    };

    void Work();                          // a worker thread: takes files until none is left
    bool WriteInTurn(std::size_t i);      // the writer: file i's output, once its turn has come
    void Written(std::size_t i, std::size_t held);

    const BatchOptions& options_;
    const BatchStreams to_;
    const ListFile list_;
    const std::vector<std::size_t> after_;
    const std::size_t count_;
    std::vector<Job> jobs_;
    std::mutex lock_;
    std::condition_variable finished_, room_;
    std::size_t nextFile_ = 0, writtenFiles_ = 0, heldBytes_ = 0;  // under lock_
};

}  // namespace kaldo
