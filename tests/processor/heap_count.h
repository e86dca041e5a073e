// Counts the heap blocks in use, for tests that check that the processor gives
// back what it takes. The count comes from wrapping malloc, calloc, realloc and
// free at link time (GNU ld's --wrap, on Linux and for Windows); where the linker
// cannot wrap, heapCounting() is false and the count stays 0.
#pragma once

#include <cstddef>

bool heapCounting();
// Blocks allocated and not yet freed, by all threads, since the program started.
long heapBlocksInUse();
// Makes the next malloc of exactly size bytes, on any thread, fail once. Does
// nothing where heapCounting() is false.
void heapFailNextMalloc(size_t size);
