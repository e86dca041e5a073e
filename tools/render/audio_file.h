// Audio files through libsndfile: WAV, AIFF, FLAC, Ogg/Vorbis and whatever else
// it reads, from a file or a stream (standard input, a pipe) and into a file or
// a stream (standard output, a fifo, a terminal). Both sides go through
// file_io.h, so that a failed read or write keeps the system's reason for it.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "file_io.h"

// The name the user gives standard input by, and how messages name it.
inline constexpr const char* standardInputName = "standard input";

class AudioInput {
public:
    // Opens path for reading ("-": standard input); throws a Failure naming it
    // when it cannot.
    explicit AudioInput(const std::string& path);
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    const SF_INFO& info() const { return format; }
    SNDFILE* handle() const { return file; }
    // How messages name it: its path, or "standard input".
    const std::string& name() const { return shown; }
    bool isStream() const { return io.stream; }
    // Reads frames interleaved frames; fewer only at the end. Throws a Failure
    // when the file cannot be read on.
    sf_count_t read(float* interleaved, sf_count_t frames);
    // The same, but where the file cannot be read on, returns what there was,
    // and failure() says why: a file cut short in the middle of a block.
    sf_count_t readWhatIsThere(float* interleaved, sf_count_t frames);
    const std::string& failure() const { return readFailure; }
    // The frames its header promises, read as a stream reads it (libsndfile
    // takes a file's length over its header's counts); -1 where it promises
    // none: Ogg has no count, and W64's is the file's length.
    int64_t promisedFrames() const { return promised; }
    // Whether the file ends where it should not: an Ogg stream without its last
    // page, which libsndfile cannot find the length of.
    bool endMissing() const { return !io.stream && format.frames == SF_COUNT_MAX; }

private:
    int64_t readPromise();

    std::string shown;
    FileIo io;
    SF_INFO format{};
    SNDFILE* file = nullptr;
    bool ownsDescriptor = true;
    int64_t promised = -1;
    std::string readFailure;
};

// How an output is written, beyond its libsndfile format.
struct OutputSetup {
    int format = 0;
    bool rf64Downgrade = false;  // RF64, downgraded to a RIFF WAV when it fits
    int64_t frames = -1;         // the frames to come, for a stream's header; -1 when not known
    double compression = -1.0;   // libsndfile's level, 0 (largest) to 1 (smallest); < 0 for its default
    bool stream = false;         // written as a stream, also where the descriptor could seek (a device)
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
    // Writes frames interleaved frames, whole or throws a Failure.
    void write(const float* interleaved, sf_count_t frames);
    // Writes what libsndfile still holds (the last encoded blocks, the header)
    // and closes; throws a Failure when that fails.
    void finish();

private:
    void promiseRest();

    std::string shown;
    FileIo io;
    SNDFILE* file = nullptr;
    int64_t frameBytes = 0;  // of an uncompressed format, else 0
    int64_t expected = -1;
    int64_t written = 0;
};
