// Denormal numbers flushed to zero for the length of a process call: the filter's
// memory decays toward zero after the input stops, and arithmetic on denormals
// runs many times slower than normal. The switch is a setting of the calling
// thread's floating-point unit, so each processor architecture has a header of
// its own, chosen here while compiling (WebAssembly's, which has no such unit
// setting, among them), and each offers the same two calls:
//
//   FlushModeSaved flushModeEnter();       the mode on, what it replaced returned
//   void flushModeLeave(FlushModeSaved);   the mode's bits back as they were
//
// Only the mode's own bits are put back: every other bit of the register (the
// rounding mode, the sticky exception flags raised meanwhile) is left as the call
// leaves it.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include "realtime/flush_mode_x86_64.h"
#elif defined(__aarch64__) || defined(_M_ARM64)
#include "realtime/flush_mode_aarch64.h"
#elif defined(__wasm__)
#include "realtime/flush_mode_wasm32.h"
#else
#error "the flush mode is written for x86-64, AArch64 and WebAssembly"
#endif
