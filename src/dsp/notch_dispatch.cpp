// The path engineProcess takes: the processor's feature bits, read with CPUID and
// XGETBV on x86-64. A WebAssembly module built with SIMD128 has it wherever it
// loads at all (an engine without SIMD128 refuses the whole module). Every other
// processor takes the portable path.
#include "dsp/notch_dispatch.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>

// AVX2 is usable when the processor has it and the system saves the 256-bit
// registers on a thread switch (XCR0 bits 1 and 2, read with xgetbv).
static bool processorHasAvx2()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
        return false;
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 0x6) != 0x6)
        return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2) != 0;
}

// Every thread finds the same answer, so threads that ask at once store the
// same value.
std::atomic<int32_t> notch_dispatch_detail::widestPath{-1};

NotchPath notch_dispatch_detail::findWidestPath()
{
    const NotchPath path = processorHasAvx2() ? NotchPath::avx2 : NotchPath::sse2;
    widestPath.store(static_cast<int32_t>(path), std::memory_order_relaxed);
    return path;
}

// x86-64 always has SSE2; AVX2 when the widest path is AVX2.
bool notchPathAvailable(NotchPath path)
{
    switch (path) {
    case NotchPath::reference:
    case NotchPath::portable:
    case NotchPath::sse2:
        return true;
    case NotchPath::avx2:
        return notchDispatchedPath() == NotchPath::avx2;
    default:
        return false;
    }
}
#else
bool notchPathAvailable(NotchPath path)
{
    return path == NotchPath::reference || path == NotchPath::portable || path == notchDispatchedPath();
}
#endif
