/*
 * Works out how a run's listings and messages share their streams, and turns a HeldOutput into a
 * stdio stream. For compares the two descriptors once, and Say relies on the answer to keep
 * messages in order; a HeldStream passes what is written on it to Take, which holds it or sends it
 * on.
 */
#include "scanner/control/batch_output.h"

#include <stdio.h>  // fopencookie
#include <sys/stat.h>
#include <unistd.h>

namespace kaldo {

void BatchMessage(std::FILE* err, std::string_view prefix, std::string_view text) {
    std::fprintf(err, "%.*s: %.*s\n", static_cast<int>(prefix.size()), prefix.data(), static_cast<int>(text.size()),
                 text.data());
}

BatchStreams BatchStreams::For(std::FILE* out, std::FILE* err) {
    BatchStreams to{out, err};
    const int o = ::fileno(out), e = ::fileno(err);
    to.flushAtEnd = !(o >= 0 && ::isatty(o));
    struct stat so, se;
    // Device and inode together identify a file, so descriptors opened separately on one file
    // still match.
    to.oneFile = out != err && o >= 0 && e >= 0 && ::fstat(o, &so) == 0 && ::fstat(e, &se) == 0 &&
                 so.st_dev == se.st_dev && so.st_ino == se.st_ino;
    return to;
}

void BatchStreams::Say(std::string_view prefix, std::string_view text) const {
    if (oneFile) std::fflush(out);
    if (progress != nullptr)
        progress->Write(std::string(prefix) + ": " + std::string(text) + "\n");
    else
        BatchMessage(err, prefix, text);
}

HeldStream::HeldStream(HeldOutput* to) : to_(to) {
    const cookie_io_functions_t io = {nullptr, &HeldStream::Write, nullptr, nullptr};
    // The cookie is this object, so it must stay in place until fclose.
    file_ = fopencookie(this, "w", io);
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

HeldStream::~HeldStream() {
    if (file_ != nullptr) std::fclose(file_);
}

ssize_t HeldStream::Write(void* cookie, const char* data, std::size_t size) {
    return static_cast<HeldStream*>(cookie)->to_->Take(data, size);
}

}  // namespace kaldo
