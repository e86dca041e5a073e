// The flush mode in WebAssembly: there is none. Its arithmetic keeps every
// denormal number, and no instruction switches that, so the frame has nothing
// to set and nothing to put back. The filter's tick flushes in code instead
// exactly what x86-64's mode flushes (dsp/flushed_float.h), so the module gives
// the native output bits all the same.
#pragma once

struct FlushModeSaved {};

inline FlushModeSaved flushModeEnter() { return {}; }
inline void flushModeLeave(FlushModeSaved) {}
