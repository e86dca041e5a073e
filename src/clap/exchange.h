// The values between the side that processes and the main thread's state and
// value calls, over the one lock (realtime/sync_lock.h), as in the VST3
// processor: the processing side tries the lock twice per call and never waits
// for it; the main thread waits for it and holds it only for a few copies.
//
// - The processing side (process and flush) owns paramValues and the engine.
//   Every change reaches both at its sample, without the lock: the engine
//   belongs to that side alone, and a CLAP host expects each change at its
//   time. Ahead of the changes and after them it tries the lock, and with it
//   settles: a loaded state that waits (stateChanged) is pulled into
//   paramValues and the engine, whole; otherwise paramValues are pushed to
//   stateValues. Without the lock the values wait for the next attempt.
// - The main thread (save, load, get_value) sees stateValues alone: the values
//   as one call left them, never half of one call's changes and half of
//   another's.
//
// The processing side settles at every attempt that gets the lock, so unlike
// the VST3 intake, which pushes each change as it takes it, it needs no mark of
// whether the main thread has looked in between.
#pragma once

#include "clap/instance.h"

// Processing side, ahead of a call's changes (and before reset settles the
// filter), then after them: one attempt at the lock, never a wait.
void exchangeTrySettle(ClapPlugin& plugin);
// Main thread, while nothing processes (activate, deactivate): the same,
// waiting for the lock, so that nothing is left waiting across the gap.
void exchangeSettle(ClapPlugin& plugin);
// Processing side: the host's normalised value for the parameter at row, as
// every binding maps and bounds it, into paramValues and the engine. A NaN
// changes nothing.
void exchangeTakeValue(ClapPlugin& plugin, std::size_t row, double normalised);

// Main thread; each waits for the lock. What save writes: the shared values, as
// the state blob's bytes.
void exchangeSave(ClapPlugin& plugin, unsigned char (&blob)[sizeof(float) * parameterCount]);
// A checked blob's values, clamped, for the processing side to apply whole.
void exchangeLoad(ClapPlugin& plugin, const float (&values)[parameterCount]);
// The plain value get_value reports for row.
float exchangeSharedValue(ClapPlugin& plugin, std::size_t row);
