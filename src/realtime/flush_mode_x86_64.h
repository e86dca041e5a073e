// Denormal numbers flushed to zero for the length of a process call: the filter's
// memory decays toward zero after the input stops, and arithmetic on denormals
// runs many times slower than normal. Two bits of the calling thread's SSE
// control and status register (MXCSR) are set on entry and put back on exit;
// every other bit, the sticky exception flags raised meanwhile among them, is
// left as the call leaves it.
//
// The mode is defined as two steps each way, FTZ first, then DAZ. Nothing runs
// between the two steps and the register ends with the same bits, so each pair
// is done as one read and at most one write of the final value.
#pragma once

#if !defined(__x86_64__) && !defined(_M_X64)
#error "the flush mode is written for the x86-64 MXCSR"
#endif

#include <xmmintrin.h>

inline constexpr unsigned mxcsrFlushToZero = 0x8000;      // FTZ, bit 15: denormal results become 0
inline constexpr unsigned mxcsrDenormalsAreZero = 0x0040;  // DAZ, bit 6: denormal inputs read as 0

// The two bits as they were on entry.
struct FlushModeSaved {
    unsigned flushToZero;
    unsigned denormalsAreZero;
};

// Writes MXCSR only when the value changes: on some processors a write waits
// for every floating-point operation in flight, and many hosts run their audio
// threads with both bits set already.
inline void mxcsrUpdate(unsigned current, unsigned next)
{
    if (next != current)
        _mm_setcsr(next);
}

// Both bits set.
inline FlushModeSaved flushModeEnter()
{
    const unsigned entry = _mm_getcsr();
    const FlushModeSaved saved = {entry & mxcsrFlushToZero, entry & mxcsrDenormalsAreZero};
    mxcsrUpdate(entry, entry | mxcsrFlushToZero | mxcsrDenormalsAreZero);
    return saved;
}

// Each bit back to its entry value.
inline void flushModeLeave(FlushModeSaved saved)
{
    const unsigned leaving = _mm_getcsr();
    const unsigned bothBits = mxcsrFlushToZero | mxcsrDenormalsAreZero;
    mxcsrUpdate(leaving, (leaving & ~bothBits) | saved.flushToZero | saved.denormalsAreZero);
}
