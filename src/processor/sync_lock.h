// syncLock: the one lock between the audio thread and the host's state threads,
// a byte taken and freed by sequentially consistent atomic exchange. Every
// exchange is a full barrier, so the fields it guards need no ordering of their
// own. The audio side tries it once and carries on without it; the state side
// waits for it, yielding the processor between attempts.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sched.h>
#endif

inline uint8_t syncLockExchange(uint8_t& lock, uint8_t value)
{
    return std::atomic_ref<uint8_t>(lock).exchange(value, std::memory_order_seq_cst);
}

// Audio side: one attempt; true when the lock was free and is now held. A false
// result means another thread holds it, and this caller must not free it.
inline bool syncLockTry(uint8_t& lock)
{
    return syncLockExchange(lock, 1) == 0;
}

// State side: as many attempts as it takes, giving the processor away between
// them, since the holder may be the audio thread on the same core.
inline void syncLockSpin(uint8_t& lock)
{
    while (syncLockExchange(lock, 1) != 0) {
#if defined(_WIN32)
        SwitchToThread();
#else
        sched_yield();
#endif
    }
}

inline void syncLockRelease(uint8_t& lock)
{
    syncLockExchange(lock, 0);
}
