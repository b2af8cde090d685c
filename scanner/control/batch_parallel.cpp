#include "scanner/control/batch_parallel.h"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace kaldo {

ParallelRun::ParallelRun(const BatchOptions& options, const BatchStreams& to, std::vector<std::size_t> after,
                         ListFile list)
    : options_(options),
      to_(to),
      list_(std::move(list)),
      after_(std::move(after)),
      count_(options.files.size()),
      jobs_(count_) {}

std::size_t ParallelRun::Run() {
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(options_.jobs), count_);
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            pool.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // no more threads: the ones running take every file
        }
    }
    std::size_t failed = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        if (to_.progress) to_.progress->Listing(i, options_.files[i]);
        // Without a thread, each file is listed straight as its turn comes.
        const bool ok = pool.empty() ? list_(i, to_) : WriteInTurn(i);
        if (!ok) ++failed;
    }
    for (std::thread& t : pool) t.join();
    return failed;
}

void ParallelRun::Work() {
    for (;;) {
        std::size_t i;
        HeldOutput *listing = nullptr, *messages = nullptr;
        bool unlisted = false;
        {
            std::unique_lock<std::mutex> g(lock_);
            room_.wait(g, [&] {
                return nextFile_ >= count_ || heldBytes_ < options_.heldOutputLimit || nextFile_ == writtenFiles_;
            });
            if (nextFile_ >= count_) return;
            i = nextFile_++;
            try {
                jobs_[i].listing = std::make_unique<HeldOutput>(to_.out, options_.passRunningFrom, !to_.flushAtEnd,
                                                                to_.oneFile ? to_.progress : nullptr);
                if (!to_.oneFile)
                    jobs_[i].messages =
                        std::make_unique<HeldOutput>(to_.err, options_.passRunningFrom, true, to_.progress);
                listing = jobs_[i].listing.get();
                messages = jobs_[i].messages.get();
            } catch (const std::bad_alloc&) {
                jobs_[i].listing.reset();
                jobs_[i].messages.reset();
                unlisted = true;  // no room to hold its output
            }
            // A file that follows another waits for its run (its output is held meanwhile).
            // One that follows a file listed in its turn, for want of room to hold its
            // output, is listed in its turn too; its turn has not come yet.
            const std::size_t first = i < after_.size() ? after_[i] : NotAfter;
            if (first != NotAfter && !unlisted) {
                finished_.wait(g, [&] { return jobs_[first].done; });
                if (jobs_[first].unlisted) {
                    jobs_[i].listing.reset();
                    jobs_[i].messages.reset();
                    unlisted = true;
                }
            }
        }
        bool ok = false;
        std::size_t held = 0;
        if (!unlisted) {
            {
                HeldStream listingOut(listing);
                std::optional<HeldStream> messageOut;
                if (messages) messageOut.emplace(messages);
                std::FILE* listingStream = listingOut.file();
                std::FILE* messageStream = messages ? messageOut->file() : listingStream;
                if (listingStream == nullptr || messageStream == nullptr)
                    unlisted = true;
                else
                    ok = list_(i, BatchStreams{listingStream, messageStream});
            }
            held = listing->Finish() + (messages ? messages->Finish() : 0);
        }
        std::lock_guard<std::mutex> g(lock_);
        Job& job = jobs_[i];
        job.ok = ok;
        job.unlisted = unlisted;
        job.heldBytes = held;
        job.done = true;
        heldBytes_ += held;
        finished_.notify_all();
    }
}

bool ParallelRun::WriteInTurn(std::size_t i) {
    HeldOutput *listing = nullptr, *messages = nullptr;
    bool done, ok = false, unlisted = false;
    std::size_t held = 0;
    auto result = [&] {
        ok = jobs_[i].ok;
        unlisted = jobs_[i].unlisted;
        held = jobs_[i].heldBytes;
    };
    {
        // Taken, so that its output is known; a held file's turn has come.
        std::unique_lock<std::mutex> g(lock_);
        finished_.wait(g, [&] { return i < nextFile_; });
        listing = jobs_[i].listing.get();
        messages = jobs_[i].messages.get();
        done = jobs_[i].done;
        if (done) result();
    }
    if (listing != nullptr) {
        listing->AwaitTurn();
        if (messages) messages->Release();
    }
    if (!done) {
        std::unique_lock<std::mutex> g(lock_);
        finished_.wait(g, [&] { return jobs_[i].done; });
        result();
    }
    if (unlisted) {
        ok = list_(i, to_);
    } else {
        if (!to_.flushAtEnd) std::fflush(to_.out);
        std::fflush(to_.err);
    }
    Written(i, held);
    return ok;
}

void ParallelRun::Written(std::size_t i, std::size_t held) {
    bool wake;
    {
        std::lock_guard<std::mutex> g(lock_);
        jobs_[i].listing.reset();
        jobs_[i].messages.reset();
        writtenFiles_ = i + 1;
        // Workers wait only while the held output is at its limit, or for the head. They
        // are woken when half of it is written, not for every file (each waking is a
        // system call on the thread that writes the output): woken for every file, -j 15
        // over many small files takes nearly twice as long.
        const std::size_t resume = options_.heldOutputLimit - options_.heldOutputLimit / 2;
        wake = (heldBytes_ >= resume && heldBytes_ - held < resume) || nextFile_ == writtenFiles_;
        heldBytes_ -= held;
    }
    if (wake) room_.notify_all();
}

}  // namespace kaldo
