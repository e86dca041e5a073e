// The sizes in the header of an audio stream whose writer did not know them: a
// program writing to a pipe cannot come back to its header, so it writes a
// mark there for "to the end of the stream". Each writer has its own:
//   0xffffffff  the most a 32-bit size can say (ffmpeg and many others);
//   0x7ffff000  sox's WAV (its data chunk, rounded down to whole frames);
//   0x7f000000  sox's AIFF (the samples its COMM chunk counts);
//   0           nothing at all (ffmpeg's RF64 and AIFF, and others' WAV),
//               which libsndfile reads as no samples in a WAV or RF64.
// A header holding one promises no length, and the stream is read to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr uint32_t soxWavUnspecified = 0x7ffff000;
inline constexpr uint32_t soxAiffUnspecified = 0x7f000000;

// Whether frames, as libsndfile counts them from a header of frames of
// frameBytes bytes each (0 for a compressed coding), are no promise of a
// length: a count from one of the marks above, or one libsndfile made from the
// length of a stream (which it takes as without end), more than any file holds.
bool promisesNoLength(int64_t frames, int64_t frameBytes);

// Where a RIFF WAVE or RF64 header that begins bytes holds the size of its
// data chunk (libsndfile says nothing of it): in the data chunk, 4 bytes, or
// in an RF64's ds64 chunk, 8 bytes. sizeAt, once the bytes reach it; else
// more is how many bytes from the start would tell, or 0 when none would (the
// bytes are no such header).
struct DataChunkSearch {
    std::optional<size_t> sizeAt;
    size_t width = 4;
    size_t more = 0;
};
DataChunkSearch findDataChunkSize(const std::vector<char>& bytes);

// The little-endian size of width bytes at offset at in bytes, read or written.
uint64_t sizeIn(const std::vector<char>& bytes, size_t at, size_t width = 4);
void setSizeIn(std::vector<char>& bytes, size_t at, uint64_t size, size_t width = 4);
