#include "support/heap_seam.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if QM_HEAP_COUNT

static std::atomic<long> blocksInUse{0};
static std::atomic<long> allocations{0};
// The allocation to fail: none (0), the next of any size, or the next of this size.
static constexpr std::size_t anySize = SIZE_MAX;
static std::atomic<std::size_t> failing{0};

// Counts an allocation asked for; false if it is the one to fail.
static bool granted(std::size_t size)
{
    ++allocations;
    std::size_t wanted = failing.load();
    if (wanted == 0 || (wanted != anySize && wanted != size))
        return true;
    return !failing.compare_exchange_strong(wanted, 0);
}

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);

void* __wrap_malloc(std::size_t size)
{
    void* block = granted(size) ? __real_malloc(size) : nullptr;
    if (block != nullptr)
        ++blocksInUse;
    return block;
}

void* __wrap_calloc(std::size_t count, std::size_t size)
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
        bytes = SIZE_MAX;
    void* block = granted(bytes) ? __real_calloc(count, size) : nullptr;
    if (block != nullptr)
        ++blocksInUse;
    return block;
}

void __wrap_free(void* block)
{
    if (block != nullptr)
        --blocksInUse;
    __real_free(block);
}

// An allocation like the others, whether it makes a block (from null), grows
// or moves one: it is counted and can be failed, which leaves the block as it
// was. A moved block is still one block; a size of 0 frees the block, as the C
// library's realloc does, and allocates nothing.
void* __wrap_realloc(void* block, std::size_t size)
{
    if (block != nullptr && size == 0) {
        __wrap_free(block);
        return nullptr;
    }
    if (!granted(size))
        return nullptr;
    void* moved = __real_realloc(block, size);
    if (block == nullptr && moved != nullptr)
        ++blocksInUse;
    return moved;
}

#if !defined(_WIN32)
char* __real_strdup(const char* text);

char* __wrap_strdup(const char* text)
{
    char* copy = granted(std::strlen(text) + 1) ? __real_strdup(text) : nullptr;
    if (copy != nullptr)
        ++blocksInUse;
    return copy;
}
#endif
}

bool heapCounting()
{
    return true;
}

long heapBlocksInUse()
{
    return blocksInUse.load();
}

long heapAllocations()
{
    return allocations.load();
}

void heapFailNextAllocationOf(std::size_t size)
{
    failing = size;
}

void heapFailNextAllocation()
{
    failing = anySize;
}

void heapFailNothing()
{
    failing = 0;
}

#else

bool heapCounting()
{
    return false;
}

long heapBlocksInUse()
{
    return 0;
}

long heapAllocations()
{
    return 0;
}

void heapFailNextAllocationOf(std::size_t) {}
void heapFailNextAllocation() {}
void heapFailNothing() {}

#endif
