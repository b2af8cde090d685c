#include "scanner/control/scan_memory.h"

#include <sys/mman.h>

namespace kaldo {

namespace {

// A large chunk: aligned to the large page, and the system asked to back it with one.
std::byte* NewLargeChunk(std::size_t size) {
    auto* p = static_cast<std::byte*>(std::aligned_alloc(size, size));
    if (p != nullptr) madvise(p, size, MADV_HUGEPAGE);
    return p;
}

// The chunks this thread's scans gave back, of the sizes a scan takes first; at most as
// many as a scan takes before its chunks are large.
struct SpareChunks {
    static constexpr std::size_t Limit = 8;
    std::byte* chunk[Limit] = {};
    std::size_t size[Limit] = {};
    std::size_t count = 0;
    ~SpareChunks();
};
// Set once the thread's spares are gone (at its end): later chunks go straight back.
thread_local bool sparesGone = false;
thread_local SpareChunks spares;

SpareChunks::~SpareChunks() {
    sparesGone = true;
    for (std::size_t k = 0; k < count; ++k) std::free(chunk[k]);
    count = 0;
}

}  // namespace

void ScanMemory::KeepSpares() {
    for (Held& h : chunks_) {
        const bool firstSize = h.size == ChunkSize || h.size == ChunkSize / 2 || h.size == ChunkSize / 4;
        if (sparesGone || !firstSize || spares.count == SpareChunks::Limit) continue;
        spares.chunk[spares.count] = h.storage.release();
        spares.size[spares.count] = h.size;
        ++spares.count;
    }
}

ScanMemory::Chunk ScanMemory::NewChunk(std::size_t size) {
    std::byte* p = nullptr;
    if (!sparesGone && size != LargeChunkSize) {
        // The one given back last: still in the cache, perhaps.
        for (std::size_t k = spares.count; p == nullptr && k-- > 0;) {
            if (spares.size[k] != size) continue;
            p = spares.chunk[k];
            --spares.count;
            spares.chunk[k] = spares.chunk[spares.count];
            spares.size[k] = spares.size[spares.count];
        }
    }
    if (p == nullptr) p = size == LargeChunkSize ? NewLargeChunk(size) : static_cast<std::byte*>(std::malloc(size));
    if (p == nullptr) throw std::bad_alloc();
    return Chunk(p);
}

}  // namespace kaldo
