// Which of the paths (notch_paths.h) this build and this processor have, and the
// one engineProcess takes: the widest of them. The processor's feature bits are
// read once, on the first block that asks, and the answer holds for as long as
// the module is loaded.
#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/notch_paths.h"

// Whether this build and this processor have the path.
bool notchPathAvailable(NotchPath path);

#if defined(__x86_64__) || defined(_M_X64)
namespace notch_dispatch_detail {
// The widest path, as a NotchPath value; -1 until the first block asks.
extern std::atomic<int32_t> widestPath;
// Reads the feature bits and stores the answer in widestPath.
NotchPath findWidestPath();
}  // namespace notch_dispatch_detail
#endif

// The widest path this build and this processor have. Audio thread: after the
// first block, one relaxed load.
inline NotchPath notchDispatchedPath()
{
#if defined(__x86_64__) || defined(_M_X64)
    const int32_t path = notch_dispatch_detail::widestPath.load(std::memory_order_relaxed);
    return path < 0 ? notch_dispatch_detail::findWidestPath() : static_cast<NotchPath>(path);
#elif defined(__wasm_simd128__)
    return NotchPath::simd128;
#else
    return NotchPath::portable;
#endif
}
