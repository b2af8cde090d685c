#include "scanner/control/scan_memory.h"

#include <sys/mman.h>

namespace kaldo {

ScanMemory::Chunk ScanMemory::NewChunk(std::size_t size) {
    if (size != LargeChunkSize) {
        auto* p = static_cast<std::byte*>(std::malloc(size));
        if (p == nullptr) throw std::bad_alloc();
        return Chunk(p);
    }
    // Aligned to the large page, and the system asked to back it with one.
    auto* p = static_cast<std::byte*>(std::aligned_alloc(LargeChunkSize, size));
    if (p == nullptr) throw std::bad_alloc();
    madvise(p, size, MADV_HUGEPAGE);
    return Chunk(p);
}

}  // namespace kaldo
