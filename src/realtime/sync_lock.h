// syncLock: the one lock between the audio thread and the host's state threads,
// a byte taken by an atomic exchange with acquire ordering and freed by a store
// with release ordering. What a holder wrote before freeing it is seen by the
// next thread that takes it, so the fields it guards need no ordering of their
// own. The audio side tries it once and carries on without it; the state side
// waits for it, yielding the processor between attempts. A WebAssembly module
// without shared memory runs on one thread, so there the lock is always free
// and nothing needs to yield (WASI's sched_yield would be the module's one
// import).
#pragma once

#include <atomic>
#include <cstdint>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif !defined(__wasm__)
#include <sched.h>
#endif

// Audio side: one attempt; true when the lock was free and is now held. A false
// result means another thread holds it, and this caller must not free it.
inline bool syncLockTry(uint8_t& lock)
{
    return std::atomic_ref<uint8_t>(lock).exchange(1, std::memory_order_acquire) == 0;
}

// State side: as many attempts as it takes, giving the processor away between
// them, since the holder may be the audio thread on the same core.
inline void syncLockSpin(uint8_t& lock)
{
    while (!syncLockTry(lock)) {
#if defined(_WIN32)
        SwitchToThread();
#elif !defined(__wasm__)
        sched_yield();
#endif
    }
}

inline void syncLockRelease(uint8_t& lock)
{
    std::atomic_ref<uint8_t>(lock).store(0, std::memory_order_release);
}
