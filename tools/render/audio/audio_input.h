// Reading an audio file through libsndfile: WAV, AIFF, FLAC, Ogg/Vorbis and
// whatever else it reads, from a file or a stream (standard input, a pipe),
// through sndfile_io.h, so that a failed read keeps the system's reason for it;
// and what its header promises against what is there.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "audio/flac_blocks.h"
#include "audio/sndfile_io.h"

// The name the user gives standard input by, and how messages name it.
inline constexpr const char* standardInputName = "standard input";
// How messages name the input at path: path, or "standard input" for "-".
std::string inputName(const std::string& path);
// Whether the input at path may be read more than once: a regular file, where
// standard input, a pipe or a fifo gives what it holds once.
bool readsAgain(const std::string& path);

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
    // Its bytes, for a reader of what libsndfile does not read.
    InputBytes bytes() const { return io.stream ? InputBytes{-1, 0, &io.head} : InputBytes{io.fd, io.base, nullptr}; }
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
