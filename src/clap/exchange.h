// The values between the side that processes and the main thread's state and
// value calls, over the one lock (realtime/sync_lock.h), in the same protocol
// as the VST3 processor's:
//
// - The processing side (process and flush) owns paramValues and the engine.
//   It tries syncLock once per change and once ahead of each block, and never
//   waits for it. With the lock it first reconciles (below), then stores the
//   change into stateValues too. Without it the change waits in paramValues.
// - The main thread (save, load, get_value) waits for the lock, holds it for a
//   few copies, and clears synced, so the next attempt that gets the lock
//   reconciles: a loaded state wins whole (stateChanged); otherwise the
//   changes that waited are pushed to stateValues.
//
// One difference from the VST3 intake: every change reaches the engine at its
// sample, with or without the lock, since the engine belongs to the processing
// side alone and a CLAP host expects each change at its time. The lock guards
// only what the main thread sees.
#pragma once

#include "clap/instance.h"

// Processing side, ahead of a block and before reset settles the filter: a
// loaded state that waits reaches paramValues and the engine, when the lock is
// free. One attempt, never a wait.
void exchangeTakeState(ClapPlugin& plugin);
// Main thread, while nothing processes (activate, deactivate): the same,
// waiting for the lock, so that nothing is left waiting across the gap.
void exchangeSettle(ClapPlugin& plugin);
// Processing side: the host's normalised value for the parameter at row, as
// every binding maps and bounds it, into paramValues and the engine, and into
// stateValues when the lock is free. A NaN changes nothing.
void exchangeTakeValue(ClapPlugin& plugin, std::size_t row, double normalised);

// Main thread; each waits for the lock. What save writes: the shared values, as
// the state blob's bytes.
void exchangeSave(ClapPlugin& plugin, unsigned char (&blob)[sizeof(float) * parameterCount]);
// A checked blob's values, clamped, for the processing side to apply whole.
void exchangeLoad(ClapPlugin& plugin, const float (&values)[parameterCount]);
// The plain value get_value reports for row.
float exchangeSharedValue(ClapPlugin& plugin, std::size_t row);
