// The calling thread's floating-point registers as the flush-mode tests read and
// set them, one section per architecture: the control register that holds the
// flush bits, and the sticky exception flags (on x86-64 both are MXCSR; AArch64
// keeps the flags apart, in the FPSR).
#pragma once

#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>

inline uint64_t fpControl() { return _mm_getcsr(); }
inline void setFpControl(uint64_t value) { _mm_setcsr(static_cast<unsigned>(value)); }

inline constexpr uint64_t ftz = 0x8000;
inline constexpr uint64_t daz = 0x0040;
inline constexpr uint64_t flushBits = ftz | daz;
// What each bit does: DAZ reads denormal inputs as zero, FTZ flushes denormal
// results.
inline constexpr uint64_t inputFlushBit = daz;
inline constexpr uint64_t resultFlushBit = ftz;
// The ways a host may enter with the mode already (partly) on.
inline constexpr uint64_t flushBitsOnEntry[] = {ftz | daz, ftz, daz};
inline constexpr uint64_t roundTowardZero = 0x6000;

inline constexpr uint64_t flagBits = 0x003F;  // the sticky flags, within MXCSR
inline constexpr uint64_t zeroDivideFlag = 0x0004;
inline constexpr uint64_t inexactFlag = 0x0020;
inline uint64_t fpFlags() { return _mm_getcsr() & flagBits; }
inline void clearFpFlags() { _mm_setcsr(_mm_getcsr() & ~static_cast<unsigned>(flagBits)); }
// A bit of the control register that is not the mode's, for a host call to set
// during the block: a sticky flag.
inline constexpr uint64_t otherControlBit = zeroDivideFlag;
// With the mode, a product whose exact value lies just below 2^-126 and rounds up
// to it: x86-64 asks after rounding whether the result is denormal, so it is not.
inline constexpr uint32_t productRoundingUpToSmallestNormal = 0x00800000;

// Every bit of the register outside the flush bits: the sticky flags, the
// exception masks and the rounding mode. MXCSR has 16 bits, all of which hold
// what is written to them; writing one above them faults.
inline std::vector<uint64_t> otherControlBits()
{
    std::vector<uint64_t> bits;
    for (int b = 0; b < 16; ++b) {
        if ((flushBits & (uint64_t{1} << b)) == 0)
            bits.push_back(uint64_t{1} << b);
    }
    return bits;
}
// The bits a processor of the architecture has for certain.
inline constexpr uint64_t otherControlBitsEverywhere = 0xffff & ~flushBits;

#elif defined(__aarch64__)

inline uint64_t fpControl()
{
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value) : : "memory");
    return value;
}
inline void setFpControl(uint64_t value) { __asm__ __volatile__("msr fpcr, %0" : : "r"(value) : "memory"); }

inline constexpr uint64_t flushBits = uint64_t{1} << 24;  // FZ
// FZ alone does both: it reads denormal inputs as zero and flushes denormal
// results (realtime/flush_mode_aarch64.h).
inline constexpr uint64_t inputFlushBit = flushBits;
inline constexpr uint64_t resultFlushBit = flushBits;
inline constexpr uint64_t flushBitsOnEntry[] = {flushBits};
inline constexpr uint64_t roundTowardZero = uint64_t{3} << 22;  // RMode 0b11

inline constexpr uint64_t flagBits = 0;  // none within the FPCR
inline constexpr uint64_t zeroDivideFlag = 0x02;  // FPSR.DZC
inline constexpr uint64_t inexactFlag = 0x10;     // FPSR.IXC
inline uint64_t fpFlags()
{
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(value) : : "memory");
    return value;
}
inline void clearFpFlags() { __asm__ __volatile__("msr fpsr, %0" : : "r"(uint64_t{0}) : "memory"); }
// A bit of the control register that is not the mode's, for a host call to set
// during the block: default NaN (DN).
inline constexpr uint64_t otherControlBit = uint64_t{1} << 25;
// With the mode, a product whose exact value lies just below 2^-126 and rounds up
// to it: AArch64 asks before rounding whether the result is denormal, so it is 0.
inline constexpr uint32_t productRoundingUpToSmallestNormal = 0x00000000;

// Every bit of the register outside the flush bit that holds what is written to
// it, found by writing each of the 32 the FPCR defines and reading it back: the
// trap enables, for one, read as zero on most processors and under qemu.
inline std::vector<uint64_t> otherControlBits()
{
    const uint64_t saved = fpControl();
    std::vector<uint64_t> bits;
    for (int b = 0; b < 32; ++b) {
        const uint64_t bit = uint64_t{1} << b;
        if ((bit & flushBits) != 0)
            continue;
        setFpControl(saved ^ bit);
        const bool holds = ((fpControl() ^ saved) & bit) != 0;
        setFpControl(saved);
        if (holds)
            bits.push_back(bit);
    }
    return bits;
}
// The bits a processor of the architecture has for certain: the rounding mode
// (RMode), default NaN (DN) and the alternative half-precision format (AHP).
inline constexpr uint64_t otherControlBitsEverywhere = (uint64_t{3} << 22) | (uint64_t{1} << 25) | (uint64_t{1} << 26);

#else
#error "the flush-mode tests know the registers of x86-64 and AArch64"
#endif
