// What an audio file's header holds besides its samples: the texts (title,
// artist, comment, ...), the channel map, the broadcast info (bext), the cue
// points, the instrument, the loop info and the PEAK chunk, as libsndfile
// reads and writes them; a WAV's chunks that libsndfile hands over only as
// bytes (the cue labels and notes of LIST adtl, its texts with their own keys
// in LIST INFO, iXML, cart, ...), carried byte for byte into a WAV; and a
// FLAC's Vorbis comments as written and its pictures (flac_blocks.h). An
// output takes over what its format keeps; what it cannot keep is named, for
// the closing line.
#pragma once

#include <sndfile.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/flac_blocks.h"

// A RIFF chunk by its four-letter name, and its bytes.
struct RiffChunk {
    std::string name;
    std::vector<unsigned char> bytes;
};

struct Metadata {
    std::vector<std::pair<int, std::string>> texts;  // SF_STR_* and the text
    std::vector<int> channelMap;                     // empty when there is none
    // libsndfile's records of each chunk, as bytes; empty when there is none.
    std::vector<unsigned char> broadcast, cues, instrument, loop;
    bool peaks = false;  // a PEAK chunk, made anew from the output's samples
    std::vector<RiffChunk> chunks;  // a WAV's, RF64's
    FlacBlocks flac;                // a FLAC's
};

// What file holds; input: where its bytes are, for what libsndfile does not
// read (a FLAC's blocks).
Metadata readMetadata(SNDFILE* file, const SF_INFO& info, const InputBytes& input);

// Before the first sample is written into file, of libsndfile format format.
// A stream gets no PEAK chunk: its header goes out before the peaks are known.
// Returns what was handed over: for a stream, which cannot be read back, what
// it keeps. A FLAC's blocks are put in afterwards, into a file (carryFlacBlocks).
Metadata writeMetadata(SNDFILE* file, const Metadata& metadata, int format, bool stream);

// What in kept is missing that wanted has, each named: "the texts ISRC, IENG",
// "the Vorbis comments DESCRIPTION, ISRC", "the cart chunk", "the picture", ...
std::vector<std::string> notKept(const Metadata& wanted, const Metadata& kept);
