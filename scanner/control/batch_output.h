// Where kaldolist's runs write: the listings' and the messages' streams, and the output of
// a file listed while earlier files are still being written, held until its turn.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "scanner/control/batch_progress.h"

namespace kaldo {

// One message line, "PREFIX: TEXT".
void BatchMessage(std::FILE* err, std::string_view prefix, std::string_view text);

// Where a run writes its listing (when it goes to standard output) and its messages.
// Listings on a file or a pipe are not flushed after each file but when the stream's
// buffer fills and at the batch's end, so that many small listings go out in a few
// large writes (flushed after each file, a run over many small files takes 7 % longer). A message written to the same file as the listings
// first flushes them, so that both keep their order.
struct BatchStreams {
    std::FILE* out;
    std::FILE* err;
    bool flushAtEnd = false;  // the listings' stream is flushed by the batch, at its end
    bool oneFile = false;     // out and err write to the same file
    ProgressLine* progress = nullptr;  // the progress line on err, when it shows

    static BatchStreams For(std::FILE* out, std::FILE* err);
    // A message line "PREFIX: TEXT" on err.
    void Say(std::string_view prefix, std::string_view text) const;
};

// The output of a file listed while earlier files are still being written: held until
// its turn comes, then written, and whatever the run writes after that passed straight on.
class HeldOutput {
public:
    // `passFrom`: at its turn, a file still running passes straight on once this much is
    // held (a short file is written whole when done, by the thread writing the output).
    // `flush`: `target` is flushed when what was held is passed on.
    // `progress`: what goes to `target` is written above the progress line.
    HeldOutput(std::FILE* target, std::size_t passFrom, bool flush, ProgressLine* progress = nullptr)
        : target_(target), passFrom_(passFrom), flush_(flush), progress_(progress) {}
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // What the run writes (through a HeldStream): -1 when there is no room to hold it.
    ssize_t Take(const char* data, std::size_t size) {
        std::lock_guard<std::mutex> g(lock_);
        if (straight_) {
            Put(data, size);
        } else {
            const bool below = held_.size() < passFrom_;
            try {
                held_.append(data, size);
            } catch (const std::bad_alloc&) {
                return -1;  // the run sees a failed write, as on a full disk
            }
            if (below && held_.size() >= passFrom_) turn_.notify_all();
        }
        return static_cast<ssize_t>(size);
    }
    // The run is done (or never started). Returns the bytes held.
    std::size_t Finish() {
        std::lock_guard<std::mutex> g(lock_);
        finished_ = true;
        turn_.notify_all();
        return held_.size();
    }
    // The file's turn: once the run is done or `passFrom` bytes are held, what is held goes
    // out and later writes go straight through.
    void AwaitTurn() {
        std::unique_lock<std::mutex> g(lock_);
        turn_.wait(g, [&] { return finished_ || held_.size() >= passFrom_; });
        PassOn();
    }
    // The same at once.
    void Release() {
        std::lock_guard<std::mutex> g(lock_);
        PassOn();
    }

private:
    void Put(const char* data, std::size_t size) {
        if (progress_ != nullptr)
            progress_->Write(std::string_view(data, size));
        else
            std::fwrite(data, 1, size, target_);
    }
    void PassOn() {
        if (!held_.empty()) Put(held_.data(), held_.size());
        if (flush_) std::fflush(target_);
        std::string().swap(held_);
        straight_ = true;
    }
    std::mutex lock_;
    std::condition_variable turn_;
    std::string held_;
    std::FILE* target_;
    std::size_t passFrom_;
    bool flush_;
    ProgressLine* progress_;
    bool finished_ = false;
    bool straight_ = false;
};

// A stream for one run to write on, into a file's held output. Unbuffered: the listing
// comes in large pieces from the run's own buffer.
class HeldStream {
public:
    explicit HeldStream(HeldOutput* to);
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;
    ~HeldStream();

    // The stream; nil when none could be made.
    std::FILE* file() const { return file_; }

private:
    static ssize_t Write(void* cookie, const char* data, std::size_t size);

    HeldOutput* to_;
    std::FILE* file_ = nullptr;
};

}  // namespace kaldo
