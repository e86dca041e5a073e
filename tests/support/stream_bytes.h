// What a host's stream holds when a test hands the plug-in the host library's
// HostStream (tools/host/host_stream.h): the bytes of values, and the 8-byte
// state blob of two plain values.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

template <class Value, std::size_t count>
std::vector<unsigned char> bytesOf(const Value (&values)[count])
{
    std::vector<unsigned char> bytes(sizeof values);
    std::memcpy(bytes.data(), values, sizeof values);
    return bytes;
}

inline std::vector<unsigned char> blobBytes(float cutoff, float q)
{
    const float values[2] = {cutoff, q};
    return bytesOf(values);
}
