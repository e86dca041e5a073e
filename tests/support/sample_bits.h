// A run of samples as its bit patterns, for comparisons that tell -0 from 0
// and show which sample differs.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

inline std::vector<uint32_t> bitsOf(std::span<const float> samples)
{
    std::vector<uint32_t> bits(samples.size());
    std::memcpy(bits.data(), samples.data(), samples.size_bytes());
    return bits;
}
