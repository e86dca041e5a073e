/*
 * Each __wrap_ function forwards to its __real_ partner and moves one atomic counter only when a
 * block comes into being or goes away. A second atomic holds the size of the malloc that is to
 * fail, with 0 for none. Without QM_HEAP_COUNT the same three queries are stubs.
 */
#include "heap_count.h"

#include <atomic>
#include <cstddef>

#if QM_HEAP_COUNT

static std::atomic<long> blocksInUse{0};
static std::atomic<size_t> failingSize{0};

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size)
{
    // A failed exchange overwrites its first argument, so a copy is passed. The swap to 0 disarms
    // in the same step, hence only one thread fails.
    size_t expected = size;
    if (size != 0 && failingSize.compare_exchange_strong(expected, 0))
        return nullptr;
    void* block = __real_malloc(size);
    if (block != nullptr)
        ++blocksInUse;
    return block;
}

void* __wrap_calloc(size_t count, size_t size)
{
    void* block = __real_calloc(count, size);
    if (block != nullptr)
        ++blocksInUse;
    return block;
}

// A new block from null, the same count for a moved block.
void* __wrap_realloc(void* block, size_t size)
{
    void* moved = __real_realloc(block, size);
    if (block == nullptr && moved != nullptr)
        ++blocksInUse;
    return moved;
}

void __wrap_free(void* block)
{
    // Freeing null is legal and gives back no block.
    if (block != nullptr)
        --blocksInUse;
    __real_free(block);
}
}

bool heapCounting()
{
    return true;
}

long heapBlocksInUse()
{
    return blocksInUse.load();
}

void heapFailNextMalloc(size_t size)
{
    failingSize = size;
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

void heapFailNextMalloc(size_t) {}

#endif
