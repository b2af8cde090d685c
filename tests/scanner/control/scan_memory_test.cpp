#include "scanner/core/scan_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kaldo {
namespace {

// The first byte of [p, p + size) that is not `want`, or size.
std::size_t FirstOther(const std::byte* p, std::size_t size, std::byte want) {
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != want) return i;
    return size;
}

// Every object the arena hands out is zero-filled, aligned and apart from every other, its
// size counted against the budget, across the small first chunks, the full-size ones, the
// large-page ones and objects larger than any chunk; and so again after the memory is
// given back.
TEST(ScanMemoryTest, GivesZeroedSeparateStorageAcrossChunksAndReleases) {
    ScanMemory memory;
    const std::size_t sizes[] = {160, 96, 1, 24, 4000, 70'000, 200'000, 300'000, 8, 512 * 1024, 33, 2'500'000};
    for (int round = 0; round < 2; ++round) {
        std::vector<std::pair<std::byte*, std::size_t>> given;
        std::size_t counted = 0;
        for (int pass = 0; pass < 12; ++pass) {
            for (std::size_t size : sizes) {
                auto* p = static_cast<std::byte*>(memory.Allocate(size, 16));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
                ASSERT_EQ(FirstOther(p, size, std::byte{0}), size) << "an object of " << size << " bytes not zeroed";
                // Dirty, as a run leaves it, with a byte of its own.
                std::memset(p, static_cast<int>(given.size() % 251 + 1), size);
                given.emplace_back(p, size);
                counted += size;
            }
        }
        EXPECT_EQ(memory.Used(), counted);
        for (std::size_t k = 0; k < given.size(); ++k) {
            const auto own = static_cast<std::byte>(k % 251 + 1);
            ASSERT_EQ(FirstOther(given[k].first, given[k].second, own), given[k].second)
                << "object " << k << " shares storage with another";
        }
        memory.Release();
        EXPECT_EQ(memory.Used(), 0u);
        EXPECT_EQ(memory.Free(), memory.Budget());
    }
}

}  // namespace
}  // namespace kaldo
