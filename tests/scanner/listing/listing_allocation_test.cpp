// The listing path allocates nothing per line: every operator new of the process is
// counted here, and a long listing must not move the count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "scanner/lexer/listing_line.h"
#include "scanner/listing/page_writer.h"
#include "tests/scanner/listing/listing_fixture.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The library's temporary buffers (stable sorts) come from the nothrow forms: they must
// pair with the deletes below too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace kaldo::test {
namespace {

TEST(ListingAllocationTest, AHundredThousandLinesAllocateNothing) {
    ListingFixture f;
    f.scan.hooks.message = nullptr;
    ParamBlock& p = f.scan.Params;
    p.lineNumbers = LineNumberMode::Relative;
    p.activeProcedures = OnOff::On;
    p.activeColumn = 60;
    p.reservedWordEmbolding = EmboldMode::DblULn;
    f.Heading();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    ASSERT_NE(sink, nullptr);
    f.scan.run.output = sink;
    f.scan.run.outputBorrowed = false;

    const long before = allocations.load();
    int* volatile probe = new int(1);  // the count sees this binary's allocations
    delete probe;
    ASSERT_EQ(allocations.load(), before + 1);
    for (int i = 0; i < 100000; ++i) {
        AppendListing(f.scan, "    x := x + 1; ");
        AppendListedWord(f.scan, "BEGIN", true);
        f.scan.listing.BlockOpened[1 + i % 3] = (i % 2) == 0;
        FlushLine(f.scan);
    }
    FinishSourcePage(f.scan);
    const long during = allocations.load() - before - 1;
    EXPECT_EQ(during, 0);
    EXPECT_GT(f.scan.page.PageNumber, 1000);
    EXPECT_EQ(f.scan.listing.ListedLineCount, 100000u);
    std::fclose(f.scan.run.output);
    f.scan.run.output = nullptr;
}

}  // namespace
}  // namespace kaldo::test
