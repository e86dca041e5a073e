// The flush mode on AArch64: the flush-to-zero bit (FZ, bit 24) of the calling
// thread's floating-point control register (FPCR) is set on entry and put back on
// exit; every other bit of the FPCR (the rounding mode, default NaN, the
// half-precision flush bit) is left as the call leaves it. The sticky exception
// flags live in a register of their own (FPSR), which the mode never touches.
//
// FZ alone does what FTZ and DAZ do together on x86-64. With it set, a denormal
// operand of a single- or double-precision operation (arithmetic, comparison,
// conversion) reads as a zero of its sign, as under DAZ, and a denormal result
// becomes a zero of its sign, as under FTZ. The two differ at one edge: x86-64
// asks whether a result is below the smallest normal number 2^-126 after
// rounding, AArch64 before. An exact result in [2^-126 * (1 - 2^-25), 2^-126)
// rounds up to 2^-126, which x86-64 returns and AArch64 flushes to zero. A
// product, a quotient or a conversion from double can land there; a sum or a
// difference of floats cannot (its exact value is a whole multiple of 2^-149).
// Sign changes and absolute values are bit operations on both and flush nothing.
// The flags differ too (AArch64 raises input-denormal for an operand it reads as
// zero), but they are no part of the output.
#pragma once

#include <cstdint>

inline constexpr uint64_t fpcrFlushToZero = uint64_t{1} << 24;  // FZ: denormal inputs and results are 0

// The bit as it was on entry.
struct FlushModeSaved {
    uint64_t flushToZero;
};

// The "memory" clobber keeps the compiler from moving loads and stores of the
// block, and the calls that make them, across the switch.
inline uint64_t fpcrRead()
{
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value) : : "memory");
    return value;
}

// Writes the FPCR only when the value changes: a write can stall the pipeline,
// and many hosts run their audio threads with FZ set already.
inline void fpcrUpdate(uint64_t current, uint64_t next)
{
    if (next != current)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(next) : "memory");
}

inline FlushModeSaved flushModeEnter()
{
    const uint64_t entry = fpcrRead();
    fpcrUpdate(entry, entry | fpcrFlushToZero);
    return {entry & fpcrFlushToZero};
}

// FZ back to its entry value, the register read afresh so that whatever else
// changed during the call stays.
inline void flushModeLeave(FlushModeSaved saved)
{
    const uint64_t leaving = fpcrRead();
    fpcrUpdate(leaving, (leaving & ~fpcrFlushToZero) | saved.flushToZero);
}
