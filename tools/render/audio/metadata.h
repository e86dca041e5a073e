// What an audio file's header holds besides its samples, as libsndfile reads and
// writes it: the texts (title, artist, comment, ...), the channel map, the
// broadcast info (bext), the cart chunk, the cue points, the instrument, the
// loop info and the PEAK chunk. An output takes over what its format keeps;
// what it cannot keep is named, for the closing line.
#pragma once

#include <sndfile.h>

#include <string>
#include <utility>
#include <vector>

struct Metadata {
    std::vector<std::pair<int, std::string>> texts;  // SF_STR_* and the text
    std::vector<int> channelMap;                     // empty when there is none
    // libsndfile's records of each chunk, as bytes; empty when there is none.
    std::vector<unsigned char> broadcast, cart, cues, instrument, loop;
    bool peaks = false;  // a PEAK chunk, made anew from the output's samples
};

Metadata readMetadata(SNDFILE* file, int channels);
// Before the first sample is written. A stream gets no PEAK chunk: its header
// goes out before the peaks are known.
void writeMetadata(SNDFILE* file, const Metadata& metadata, bool stream);
// What in kept is missing that wanted has: "the cart chunk", ...
std::vector<std::string> notKept(const Metadata& wanted, const Metadata& kept);
