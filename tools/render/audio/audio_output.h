// Writing an audio file through libsndfile, into a file or a stream (standard
// output, a fifo, a terminal), through sndfile_io.h, so that a failed write
// keeps the system's reason for it; a stream's header goes first, with the
// sizes of all that follows.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/integer_samples.h"
#include "audio/sndfile_io.h"

// How an output is written, beyond its libsndfile format.
struct OutputSetup {
    int format = 0;
    bool rf64Downgrade = false;  // RF64, downgraded to a RIFF WAV when it fits
    int64_t frames = -1;         // the frames to come, for a stream's header; -1 when not known
    double compression = -1.0;   // libsndfile's level, 0 (largest) to 1 (smallest); < 0 for its default
    bool stream = false;         // written as a stream, also where the descriptor could seek (a device)
    bool dither = false;         // TPDF dither for integer samples of 24 bits or fewer
};

class AudioOutput {
public:
    // Writes a file of the input's rate and channels in setup's format through
    // the descriptor fd, which the caller keeps open; a stream when setup
    // says so or fd cannot seek. name names it in messages.
    AudioOutput(std::string name, int fd, const SF_INFO& input, const OutputSetup& setup);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    SNDFILE* handle() const { return file; }
    bool isStream() const { return io.stream; }
    // Writes frames interleaved frames, whole or throws a Failure. Integer
    // samples are made by the tool (integer_samples.h).
    void write(const float* interleaved, sf_count_t frames);
    // The samples clipped at full scale so far, in an integer format.
    int64_t clipped() const { return clips; }
    // Writes what libsndfile still holds (the last encoded blocks, the header)
    // and closes; throws a Failure when that fails.
    void finish();
    // A stream's first bytes as they were sent, its header among them, for a
    // look at what it holds (a stream cannot be read back).
    const std::vector<char>& streamHeader() const { return sentHeader; }

private:
    void promiseRest();

    std::string shown;
    FileIo io;
    SNDFILE* file = nullptr;
    int64_t frameBytes = 0;  // of an uncompressed format, else 0
    int64_t expected = -1;
    int64_t written = 0;
    int container;  // libsndfile's major format
    int channels;
    IntegerSamples integers;
    bool countsClips;  // an integer format libsndfile converts to (u-law, ADPCM, ...)
    std::vector<int32_t> converted;
    int64_t clips = 0;
    std::vector<char> sentHeader;
};
