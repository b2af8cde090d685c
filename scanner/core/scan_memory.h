// The scan's dynamic memory: a bump arena whose blocks are counted against a fixed
// budget, so that "free memory" means the same on every machine, and all of a run's
// entries, reference blocks and records are given back in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace kaldo {

class ScanMemory {
public:
    static constexpr std::size_t DefaultBudget = 256u * 1024u * 1024u;

    explicit ScanMemory(std::size_t budget = DefaultBudget) : budget_(budget) {}
    ~ScanMemory() { Release(); }
    ScanMemory(const ScanMemory&) = delete;
    ScanMemory& operator=(const ScanMemory&) = delete;

    std::size_t Budget() const { return budget_; }
    void SetBudget(std::size_t budget) { budget_ = budget; }
    std::size_t Used() const { return used_; }
    // The budget less what the scan holds (never negative).
    std::size_t Free() const { return used_ < budget_ ? budget_ - used_ : 0; }

    // Zero-filled storage for one object, counted against the budget. Callers check the
    // budget first (the memory check of the identifier table); this never fails for lack of
    // budget, only for lack of real memory.
    void* Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
        return std::memset(Place(size, align), 0, size);
    }
    // Storage for objects the caller makes in it one by one, not cleared.
    void* Uncleared(std::size_t size, std::size_t align = alignof(std::max_align_t)) { return Place(size, align); }
    // An object made in the arena, value-initialised or copied from `from`. A plain record
    // is copied whole from a made one (a blank one when there is no `from`): one copy of
    // fixed size instead of clearing the storage and then filling it.
    template <class T, class... From>
    T* New(const From&... from) {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed one by one");
        static_assert(sizeof...(From) <= 1);
        if constexpr (std::is_trivially_copyable_v<T> && (std::is_same_v<T, From> && ...)) {
            static const T blank{};
            const T* source = &blank;
            ((source = &from), ...);
            void* p = Place(sizeof(T), alignof(T));
            std::memcpy(p, source, sizeof(T));
            return std::launder(static_cast<T*>(p));
        } else {
            return new (Allocate(sizeof(T), alignof(T))) T{from...};
        }
    }
    // Counts memory that lives elsewhere (a buffer the scan holds) against the budget.
    void Take(std::size_t size) { used_ += size; }
    void Give(std::size_t size) { used_ = size < used_ ? used_ - size : 0; }

    // Gives back everything at once (the end of a file's run).
    void Release() {
        chunks_.clear();
        chunkSize_ = 0;
        offset_ = 0;
        used_ = 0;
    }

private:
    // Storage for one object, not cleared.
    void* Place(std::size_t size, std::size_t align) {
        std::size_t at = (offset_ + align - 1) & ~(align - 1);
        if (chunks_.empty() || at + size > chunkSize_) {
            const std::size_t want = NextChunkSize(size);
            // Not cleared here: each object is cleared as it is handed out.
            chunks_.push_back({NewChunk(want), want});
            chunkSize_ = want;
            at = 0;
        }
        void* p = chunks_.back().storage.get() + at;
        offset_ = at + size;
        used_ += size;
        return p;
    }

    static constexpr std::size_t ChunkSize = 256 * 1024;
    // A scan that has taken this many chunks is a large one: its further chunks are large
    // pages, which the system maps in one step instead of 4 KiB at a time (about 12 % of a
    // 500k-line run's time).
    static constexpr std::size_t ChunksBeforeLarge = 8;
    static constexpr std::size_t LargeChunkSize = 2u * 1024u * 1024u;

    struct FreeChunk {
        void operator()(std::byte* p) const { std::free(p); }
    };
    using Chunk = std::unique_ptr<std::byte[], FreeChunk>;

    // The first chunks are smaller, so that a small file's run takes no more memory than
    // it uses; from the third on they have the full size, and later the large size.
    std::size_t NextChunkSize(std::size_t size) const {
        const std::size_t n = chunks_.size();
        const std::size_t chunk = n >= ChunksBeforeLarge ? LargeChunkSize : ChunkSize >> (n < 2 ? 2 - n : 0);
        return size > chunk ? size : chunk;
    }
    struct Held {
        Chunk storage;
        std::size_t size;
    };
    Chunk NewChunk(std::size_t size);
    std::size_t budget_;
    std::size_t used_ = 0;
    std::vector<Held> chunks_;
    std::size_t chunkSize_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace kaldo
