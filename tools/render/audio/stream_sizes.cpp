#include "audio/stream_sizes.h"

#include <cstring>

namespace {

// No file holds an exbibyte.
constexpr int64_t beyondAnyFile = int64_t{1} << 60;

}  // namespace

bool promisesNoLength(int64_t frames, int64_t frameBytes)
{
    if (frames >= beyondAnyFile / (frameBytes > 0 ? frameBytes : 1))
        return true;
    if (frameBytes <= 0)
        return false;
    for (const int64_t mark : {int64_t{0xffffffff}, int64_t{soxWavUnspecified}, int64_t{soxAiffUnspecified}}) {
        if (frames == mark / frameBytes)
            return true;
    }
    return false;
}

uint64_t sizeIn(const std::vector<char>& bytes, size_t at, size_t width)
{
    uint64_t size = 0;
    for (size_t i = 0; i < width; ++i)
        size |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return size;
}

void setSizeIn(std::vector<char>& bytes, size_t at, uint64_t size, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
}

// RIFF (or RF64): its name, its size, "WAVE", then chunks of a 4-byte name, a
// 4-byte size and that many bytes, padded to an even count. An RF64's first
// chunk is ds64: the 64-bit sizes of the file, the data and the frames.
DataChunkSearch findDataChunkSize(const std::vector<char>& bytes)
{
    if (bytes.size() < 12)
        return {std::nullopt, 4, 12};
    const bool rf64 = std::memcmp(bytes.data(), "RF64", 4) == 0;
    if ((!rf64 && std::memcmp(bytes.data(), "RIFF", 4) != 0) || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return {};
    if (rf64) {
        if (bytes.size() < 36)
            return {std::nullopt, 8, 36};
        if (std::memcmp(bytes.data() + 12, "ds64", 4) != 0)
            return {};
        return {28, 8, 0};
    }
    size_t chunk = 12;
    while (chunk + 8 <= bytes.size()) {
        if (std::memcmp(bytes.data() + chunk, "data", 4) == 0)
            return {chunk + 4, 4, 0};
        const uint64_t size = sizeIn(bytes, chunk + 4);
        chunk += 8 + size + (size & 1);
    }
    return {std::nullopt, 4, chunk + 8};
}

