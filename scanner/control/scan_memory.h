// The scan's dynamic memory: a bump arena whose blocks are counted against a fixed
// budget, so that "free memory" means the same on every machine, and all of a run's
// entries, reference blocks and records are given back in one step.
#pragma once

#include <cstddef>
#include <cstdint>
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
        std::size_t at = (offset_ + align - 1) & ~(align - 1);
        if (chunks_.empty() || at + size > chunkSize_) {
            // The first chunks are smaller, so that a small file's run takes no more
            // memory than it uses; from the third on they have the full size.
            const std::size_t chunk = ChunkSize >> (chunks_.size() < 2 ? 2 - chunks_.size() : 0);
            std::size_t want = size > chunk ? size : chunk;
            // Not cleared here: each object is cleared as it is handed out.
            chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(want));
            chunkSize_ = want;
            at = 0;
        }
        void* p = chunks_.back().get() + at;
        offset_ = at + size;
        used_ += size;
        return std::memset(p, 0, size);
    }
    // An object made in the arena, value-initialised or copied from `from`.
    template <class T, class... From>
    T* New(const From&... from) {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed one by one");
        static_assert(sizeof...(From) <= 1);
        return new (Allocate(sizeof(T), alignof(T))) T{from...};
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
    static constexpr std::size_t ChunkSize = 256 * 1024;
    std::size_t budget_;
    std::size_t used_ = 0;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::size_t chunkSize_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace kaldo
