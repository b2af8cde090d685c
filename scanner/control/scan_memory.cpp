#include "scanner/control/scan_memory.h"

#include <sys/mman.h>

#include <exception>

namespace kaldo {

namespace {

// A large chunk: aligned to the large page, and the system asked to back it with one.
std::byte* NewLargeChunk(std::size_t size) {
    auto* p = static_cast<std::byte*>(std::aligned_alloc(size, size));
    if (p != nullptr) madvise(p, size, MADV_HUGEPAGE);
    return p;
}

}  // namespace

ScanMemory::Chunk ScanMemory::NewChunk(std::size_t size) {
    std::byte* p = nullptr;
    if (size != LargeChunkSize) {
        p = static_cast<std::byte*>(std::malloc(size));
    } else {
        if (ahead_.valid()) p = ahead_.get();
        if (p == nullptr) p = NewLargeChunk(size);
    }
    if (p == nullptr) throw std::bad_alloc();
    return Chunk(p);
}

void ScanMemory::PrepareAhead() {
    if (ahead_.valid()) return;
    try {
        ahead_ = std::async(std::launch::async, [] {
            std::byte* p = NewLargeChunk(LargeChunkSize);
            if (p == nullptr) return p;
            // One write to each small page maps in the whole chunk, large page or not.
            volatile std::byte* touch = p;
            for (std::size_t at = 0; at < LargeChunkSize; at += 4096) touch[at] = std::byte{0};
            return p;
        });
    } catch (const std::exception&) {
        // No thread (or no memory for its state) to spare: the chunk is made when needed
        // and mapped in as the scan fills it.
    }
}

void ScanMemory::DropAhead() {
    if (ahead_.valid()) std::free(ahead_.get());
}

}  // namespace kaldo
