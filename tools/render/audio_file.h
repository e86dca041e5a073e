// Audio files through libsndfile: WAV, AIFF, FLAC, Ogg/Vorbis and whatever else
// it reads. Both sides go through the file descriptor with libsndfile's virtual
// I/O, so that a failed read or write keeps the system's reason for it.
#pragma once

#include <sndfile.h>

#include <string>

// The file descriptor under a libsndfile handle, with the reason of the last
// failed read or write.
struct FileIo {
    int fd = -1;
    int error = 0;  // errno of the first failure, 0 while none
};

class AudioInput {
public:
    // Opens path for reading; throws a Failure naming it when it cannot.
    explicit AudioInput(const std::string& path);
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    const SF_INFO& info() const { return format; }
    SNDFILE* handle() const { return file; }
    // Reads frames interleaved frames; fewer only at the end. Throws a Failure
    // when the file cannot be read on.
    sf_count_t read(float* interleaved, sf_count_t frames);

private:
    std::string path;
    FileIo io;
    SF_INFO format{};
    SNDFILE* file = nullptr;
};

class AudioOutput {
public:
    // Writes a file of the given format through the descriptor fd, which the
    // caller keeps open. path names it in messages.
    AudioOutput(std::string path, int fd, const SF_INFO& format);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    SNDFILE* handle() const { return file; }
    // Writes frames interleaved frames, whole or throws a Failure.
    void write(const float* interleaved, sf_count_t frames);
    // Writes what libsndfile still holds (the last encoded blocks, the header)
    // and closes; throws a Failure when that fails.
    void finish();

private:
    std::string path;
    FileIo io;
    SNDFILE* file = nullptr;
};

// The libsndfile format of an output at path made from an input of format in:
// the container the path's extension names (.wav, .aif/.aiff, .flac, .ogg/.oga),
// or the input's for any other; the input's sample format unless sampleFormat
// (a libsndfile subtype, 0 for none) says otherwise. Throws a Failure naming
// path when the container cannot hold those samples.
int outputFormatFor(const SF_INFO& in, const std::string& path, int sampleFormat);
// The libsndfile container an extension names (.wav, .aif/.aiff, .flac,
// .ogg/.oga); 0 for any other.
int containerFor(const std::string& path);
// Whether a format stores integer samples, which libsndfile clips at full scale.
bool storesIntegers(int format);
// The libsndfile subtype of a --sample-format name (pcm16, pcm24, pcm32, float,
// double); 0 for any other.
int sampleFormatNamed(const std::string& name);
// Carries over what the input's header holds besides its samples, where the
// output's format keeps it: the texts (title, artist, comment, ...), and a PEAK
// chunk (the peak of each channel, made anew from the output's samples) only if
// the input had one.
void copyHeader(SNDFILE* from, SNDFILE* to, int channels);
