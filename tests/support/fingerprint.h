// One number for a run of samples: FNV-1a over their bit patterns, so that two
// runs agree exactly when every bit does (signed zeros and NaN payloads count).
// Tests keep a run's fingerprint as a constant that every build must give.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

inline uint64_t fingerprint(std::span<const float> samples)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (float sample : samples) {
        uint32_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3u;
        }
    }
    return hash;
}
