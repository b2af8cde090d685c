#include "scanner/core/scan_memory.h"

#include <sys/mman.h>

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
    std::byte* p = size == LargeChunkSize ? NewLargeChunk(size) : static_cast<std::byte*>(std::malloc(size));
    if (p == nullptr) throw std::bad_alloc();
    return Chunk(p);
}

}  // namespace kaldo
