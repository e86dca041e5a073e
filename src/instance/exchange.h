// The exchange of values between the side that processes and the host's other
// threads, over the one lock (realtime/sync_lock.h). The side that processes
// tries the lock and never waits for it; the other threads wait for it and hold
// it only for a few copies.
//
// - The side that processes owns paramValues and the engine. With the lock it
//   settles: a loaded state that waits (stateChanged) is pulled into paramValues
//   and the engine, whole; otherwise paramValues are pushed to stateValues.
//   Without the lock the values wait for the next attempt.
// - The other threads (a save, a load, a value query) see stateValues alone: the
//   values as one settling left them, never half of one block's changes and
//   half of another's. A load only offers its values; the side that processes
//   takes them at its next settling.
//
// A binding with a protocol of its own (the VST3 processor, which tells the
// engine of a change only while it holds the lock) builds it from the steps
// that run with the lock held; the others call the steps that take it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instance/core.h"
#include "params/state.h"

// ---------------------------------------------------------------------------
// With syncLock held by the caller.

// [audio or main thread, the side that processes, syncLock held]
// A loaded state that waits, pulled into paramValues and applied to the engine
// whole, changed or not; stateChanged cleared. False, nothing changed, when no
// state waits.
bool corePullState(InstanceCore& core);
// [audio or main thread, the side that processes, syncLock held]
// paramValues copied to stateValues, for the other threads to see.
void corePushValues(InstanceCore& core);
// [audio or main thread, the side that processes, syncLock held]
// The side that processes settles: corePullState, or else corePushValues.
void coreSettle(InstanceCore& core);
// [any thread, syncLock held]
// A checked blob's values (stateBlobValues), clamped, into stateValues, where
// they wait for the side that processes to pull them.
void coreOfferState(InstanceCore& core, const float (&blob)[parameterCount]);
// [any thread, syncLock held]
// The blob of stateValues: stateBlobSize bytes at blob.
void coreCopyBlob(const InstanceCore& core, void* blob);

// ---------------------------------------------------------------------------
// Taking the lock.

// [audio or main thread, the side that processes]
// Ahead of a block's changes and after them: one attempt at the lock and
// coreSettle with it, never a wait.
void coreTrySettle(InstanceCore& core);
// [main thread, nothing processing]
// Activation and deactivation: the same, waiting for the lock, so that nothing
// is left waiting across the gap.
void coreSettleWaiting(InstanceCore& core);

// The host's other threads; each waits for the lock, so none of them is for an
// audio thread's call.

// [any thread, outside the audio thread's calls]
// The blob a save writes.
void coreSaveBlob(InstanceCore& core, unsigned char (&blob)[stateBlobSize]);
// [any thread, outside the audio thread's calls]
// A blob a host hands back, checked (stateBlobValues) and offered; false, with
// nothing changed, for a blob the check refuses.
bool coreLoadBlob(InstanceCore& core, const void* bytes, int64_t length);
// [any thread, outside the audio thread's calls]
// The plain value the other threads see for row.
float coreSharedValue(InstanceCore& core, std::size_t row);
