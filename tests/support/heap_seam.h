// The C heap as a test program sees it: how many blocks are in use, how many
// allocations were asked for, and an allocation made to fail. It comes from
// wrapping malloc, calloc, realloc and free at link time (GNU ld's --wrap, on
// Linux and for Windows; see qm_wrap_heap in tests/CMakeLists.txt), and strdup on
// Linux, whose copy the C library allocates out of reach of the wrap. So it sees
// the code linked into the program, never a loaded module. Where the linker
// cannot wrap, heapCounting() is false, the counts stay 0 and nothing fails.
#pragma once

#include <cstddef>

bool heapCounting();
// Blocks allocated and not yet freed, by all threads, since the program started.
long heapBlocksInUse();
// Calls of malloc, calloc, realloc (but for one that only frees) and strdup,
// failed ones included, by all threads.
long heapAllocations();
// Makes the next malloc, calloc, realloc or strdup of exactly size bytes
// (size > 0; for realloc the new size), on any thread, fail once.
void heapFailNextAllocationOf(std::size_t size);
// Makes the next malloc, calloc, realloc or strdup, of any size, on any thread,
// fail once.
void heapFailNextAllocation();
// Withdraws a failure asked for and not yet met.
void heapFailNothing();
