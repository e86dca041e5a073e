// Which libsndfile format an output is written in: the container its name (or
// --type) gives (containers.h), and the samples the input had, or the nearest
// the container holds, or those --sample-format asks for. What cannot hold the
// data is refused before anything is written.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "audio/containers.h"

// What an output is to be.
struct OutputRequest {
    ContainerChoice container;
    int sampleFormat = 0;  // libsndfile subtype asked for; 0 to keep the input's, or the nearest
    int64_t frames = -1;   // frames to be written; -1 when not known
    bool stream = false;   // written as a stream (a pipe, a terminal), whose header goes first
};

struct OutputFormat {
    int format = 0;    // libsndfile format
    bool rf64Downgrade = false;  // written as RF64, and as a RIFF WAV when it turns out small enough
    std::string note;  // what changed from the input's samples, and why (empty when nothing did)
};

// The format of an output at path made from an input of format in. Throws a
// Failure naming path when the container cannot hold the samples asked for, or
// the data (WAV grows into RF64 instead).
OutputFormat outputFormatFor(const SF_INFO& in, const std::string& path, const OutputRequest& request);

// The bytes a sample of an uncompressed format takes; 0 for a compressed one.
int64_t bytesPerSample(int format);
// Whether a format stores integer samples, which libsndfile clips at full scale.
bool storesIntegers(int format);
// The bits of a format whose coding stores integers of a fixed width, the
// linear ones (8, 16, 24, 32) and the lossless codings of them (ALAC, DWVW,
// DPCM); 0 for any other.
int integerBits(int format);
// The names --sample-format takes, with their libsndfile subtypes, in the order
// the help lists them.
struct SampleFormatName {
    const char* name;
    int subtype;
};
inline constexpr SampleFormatName sampleFormatNames[] = {
    {"pcm16", SF_FORMAT_PCM_16}, {"pcm24", SF_FORMAT_PCM_24}, {"pcm32", SF_FORMAT_PCM_32},
    {"float", SF_FORMAT_FLOAT},  {"double", SF_FORMAT_DOUBLE}, {"u8", SF_FORMAT_PCM_U8},
    {"ulaw", SF_FORMAT_ULAW},    {"alaw", SF_FORMAT_ALAW},
};
// The libsndfile subtype of a name of sampleFormatNames; 0 for any other.
int sampleFormatNamed(const std::string& name);
// Whether the format's coding takes a compression level (FLAC, Vorbis, Opus, MP3).
bool takesCompression(int format);
