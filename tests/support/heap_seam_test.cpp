// The heap seam as the other tests rely on it: every call that can allocate is
// counted and can be failed, realloc as much as malloc, and the blocks in use
// follow each call, so that a test that counts or fails allocations misses none.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/heap_seam.h"

namespace {

// The calls go through pointers the compiler cannot see through, so that it
// neither removes an allocation the test frees at once nor assumes what the
// C library returns.
void* (*volatile heapMalloc)(std::size_t) = std::malloc;
void* (*volatile heapCalloc)(std::size_t, std::size_t) = std::calloc;
void* (*volatile heapRealloc)(void*, std::size_t) = std::realloc;
void (*volatile heapFree)(void*) = std::free;

constexpr std::size_t blockSize = 24;

// One call that allocates: on a block of blockSize bytes made beforehand
// (or on null), returning the block the call gives back. newBlocks: how many
// more blocks are in use after a granted call.
struct Allocating {
    const char* what;
    bool onBlock;
    void* (*call)(void* block);
    long newBlocks;
};

const Allocating allocatingCalls[] = {
    {"malloc", false, [](void*) { return heapMalloc(blockSize); }, 1},
    {"calloc", false, [](void*) { return heapCalloc(3, blockSize / 3); }, 1},
    {"realloc from null", false, [](void*) { return heapRealloc(nullptr, blockSize); }, 1},
    {"realloc growing a block", true, [](void* block) { return heapRealloc(block, 4096 * blockSize); }, 0},
    {"realloc shrinking a block", true, [](void* block) { return heapRealloc(block, blockSize / 2); }, 0},
#if !defined(_WIN32)
    {"strdup", false, [](void*) { return static_cast<void*>(strdup("twenty-three characters")); }, 1},
#endif
};

void PrintTo(const Allocating& call, std::ostream* out) { *out << call.what; }

class SupportHeapSeam : public ::testing::TestWithParam<Allocating> {
protected:
    void SetUp() override
    {
        if (!heapCounting())
            GTEST_SKIP() << "no heap seam in this build";
        if (GetParam().onBlock) {
            block = heapMalloc(blockSize);
            ASSERT_NE(block, nullptr);
            std::memset(block, 0x5a, blockSize);
        }
    }

    void TearDown() override
    {
        heapFailNothing();
        heapFree(block);
    }

    void* block = nullptr;
};

TEST_P(SupportHeapSeam, GrantedCallIsCountedWithItsBlock)
{
    const long allocations = heapAllocations();
    const long blocks = heapBlocksInUse();
    void* result = GetParam().call(block);
    ASSERT_NE(result, nullptr);
    block = result;
    EXPECT_EQ(heapAllocations(), allocations + 1);
    EXPECT_EQ(heapBlocksInUse(), blocks + GetParam().newBlocks);
}

TEST_P(SupportHeapSeam, FailedCallIsCountedAndLeavesTheHeapAsItWas)
{
    const long allocations = heapAllocations();
    const long blocks = heapBlocksInUse();
    heapFailNextAllocation();
    EXPECT_EQ(GetParam().call(block), nullptr);
    EXPECT_EQ(heapAllocations(), allocations + 1);
    EXPECT_EQ(heapBlocksInUse(), blocks);
    if (block != nullptr) {
        const std::string kept(static_cast<const char*>(block), blockSize);
        EXPECT_EQ(kept, std::string(blockSize, '\x5a')) << "a failed call changed the block it was given";
    }
    // The failure was used up: the same call is granted again.
    void* result = GetParam().call(block);
    ASSERT_NE(result, nullptr);
    block = result;
}

std::string caseName(const ::testing::TestParamInfo<Allocating>& call)
{
    std::string name = call.param.what;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, SupportHeapSeam, ::testing::ValuesIn(allocatingCalls), caseName);

TEST(SupportHeapSeamSizes, AFailureOfOneSizeWaitsForThatSize)
{
    if (!heapCounting())
        GTEST_SKIP() << "no heap seam in this build";
    heapFailNextAllocationOf(40);
    void* other = heapMalloc(32);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(heapRealloc(other, 40), nullptr) << "realloc to the failing size";
    void* same = heapMalloc(40);
    EXPECT_NE(same, nullptr) << "the failure was used up";
    heapFree(same);
    heapFree(other);
}

TEST(SupportHeapSeamSizes, ReallocToNothingFreesTheBlock)
{
    if (!heapCounting())
        GTEST_SKIP() << "no heap seam in this build";
    void* block = heapMalloc(blockSize);
    ASSERT_NE(block, nullptr);
    const long allocations = heapAllocations();
    const long blocks = heapBlocksInUse();
    heapFailNextAllocation();  // nothing is allocated, so nothing can fail
    EXPECT_EQ(heapRealloc(block, 0), nullptr);
    heapFailNothing();
    EXPECT_EQ(heapAllocations(), allocations);
    EXPECT_EQ(heapBlocksInUse(), blocks - 1);
}

}  // namespace
