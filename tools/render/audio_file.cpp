/*
 * Reads and writes audio through libsndfile over file descriptors, and picks the format an output
 * is written in. The callbacks in fileIo carry the bytes and keep the first errno in the FileIo of
 * the AudioInput or AudioOutput being served, so that a Failure can give the system's reason
 * before libsndfile's. outputFormatFor turns an input's format and an output's name into the
 * format to open an AudioOutput with. copyHeader has to run before the first write, and finish
 * after the last, because closing can still fail.
 */
#include "audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <vector>

#include "failure.h"

// ---------------------------------------------------------------------------
// libsndfile's virtual I/O over a file descriptor.

namespace {

FileIo& ioOf(void* user)
{
    return *static_cast<FileIo*>(user);
}

sf_count_t ioLength(void* user)
{
    struct stat status;
    return fstat(ioOf(user).fd, &status) == 0 ? status.st_size : -1;
}

// The position is the descriptor's own offset, which ioRead and ioWrite advance and ioTell
// reports. Two handles over one open descriptor would therefore move each other.
sf_count_t ioSeek(sf_count_t offset, int whence, void* user)
{
    return lseek(ioOf(user).fd, offset, whence);
}

sf_count_t ioTell(void* user)
{
    return lseek(ioOf(user).fd, 0, SEEK_CUR);
}

// Repeats short reads, so fewer than count bytes means the end of the file or a failure. Only
// io.error tells the two apart: bytes read before a failure are still returned.
sf_count_t ioRead(void* buffer, sf_count_t count, void* user)
{
    FileIo& io = ioOf(user);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(io.fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && io.error == 0)
            io.error = errno;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

sf_count_t ioWrite(const void* buffer, sf_count_t count, void* user)
{
    FileIo& io = ioOf(user);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(io.fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that moves nothing sets no errno, so it is recorded as a full disk; otherwise
        // the loop would stop with no reason kept.
        if (n <= 0) {
            if (io.error == 0)
                io.error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

SF_VIRTUAL_IO fileIo = {ioLength, ioSeek, ioRead, ioWrite, ioTell};

// Why libsndfile gave up on a file: the system's reason when a read or write
// failed, else libsndfile's own.
std::string reasonOf(const FileIo& io, SNDFILE* file)
{
    return io.error != 0 ? systemReason(io.error) : sf_strerror(file);
}

}  // namespace

// ---------------------------------------------------------------------------
// AudioInput

AudioInput::AudioInput(const std::string& inputPath) : path(inputPath)
{
    io.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (io.fd < 0)
        throw Failure(path, "cannot open: " + systemReason(errno));
    struct stat status;
    // Opening a directory read-only succeeds, so it has to be caught here to get a clear message.
    if (fstat(io.fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(io.fd);
        throw Failure(path, "is a directory, not an audio file");
    }
    file = sf_open_virtual(&fileIo, SFM_READ, &format, &io);
    if (file == nullptr) {
        const std::string reason = io.error != 0 ? systemReason(io.error) : sf_strerror(nullptr);
        // The destructor does not run when a constructor throws, so the descriptor is closed by
        // hand on each failing path.
        close(io.fd);
        throw Failure(path, "not an audio file in a format libsndfile reads (" + reason + ")");
    }
}

AudioInput::~AudioInput()
{
    if (file != nullptr)
        sf_close(file);
    close(io.fd);
}

// Fills interleaved, which needs room for frames times the channel count, and returns fewer frames
// only at the end of the input, 0 once nothing is left.
sf_count_t AudioInput::read(float* interleaved, sf_count_t frames)
{
    sf_count_t got = 0;
    while (got < frames) {
        const sf_count_t n = sf_readf_float(file, interleaved + got * format.channels, frames - got);
        // A short count is not in itself an error, so libsndfile is asked; io.error is checked
        // even after a full count.
        if (io.error != 0 || (n < frames - got && sf_error(file) != SF_ERR_NO_ERROR))
            throw Failure(path, "cannot read: " + reasonOf(io, file));
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

// ---------------------------------------------------------------------------
// AudioOutput

AudioOutput::AudioOutput(std::string outputPath, int fd, const SF_INFO& format) : path(std::move(outputPath))
{
    // The descriptor stays the caller's: neither finish nor the destructor closes it.
    io.fd = fd;
    SF_INFO info = format;
    file = sf_open_virtual(&fileIo, SFM_WRITE, &info, &io);
    if (file == nullptr)
        throw Failure(path, "cannot write: " + (io.error != 0 ? systemReason(io.error) : std::string(sf_strerror(nullptr))));
    // Without clipping, a sample of 1.2 written as 16 bits would scale to about 39320 and wrap to
    // about -26216.
    if (storesIntegers(format.format))
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // full scale, not wrapped round
}

// Closes a handle that finish has not closed, as when an exception ends the writing; errors from
// closing are lost here.
AudioOutput::~AudioOutput()
{
    if (file != nullptr)
        sf_close(file);
}

void AudioOutput::write(const float* interleaved, sf_count_t frames)
{
    if (sf_writef_float(file, interleaved, frames) != frames || io.error != 0)
        throw Failure(path, "cannot write: " + reasonOf(io, file));
}

void AudioOutput::finish()
{
    // Closing writes out what is still pending, header included, so a full disk may show up only
    // now. The handle is gone even when closing fails: file is cleared to keep the destructor from
    // closing it again, and the reason comes from the returned code.
    const int closing = sf_close(file);
    file = nullptr;
    if (io.error != 0 || closing != 0)
        throw Failure(path, "cannot write: " + (io.error != 0 ? systemReason(io.error) : std::string(sf_error_number(closing))));
}

// ---------------------------------------------------------------------------
// Formats

namespace {

struct Container {
    const char* extension;
    int major;
};

constexpr Container containers[] = {
    {"wav", SF_FORMAT_WAV},   {"aif", SF_FORMAT_AIFF}, {"aiff", SF_FORMAT_AIFF},
    {"flac", SF_FORMAT_FLAC}, {"ogg", SF_FORMAT_OGG},  {"oga", SF_FORMAT_OGG},
};

}  // namespace

// The libsndfile container for the extension of path, in any case, or 0 when there is none or it
// is unknown: "take.WAV" gives SF_FORMAT_WAV, "take.bak" gives 0.
int containerFor(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (extension.empty())
        return 0;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Container& c : containers) {
        if (extension == c.extension)
            return c.major;
    }
    return 0;
}

namespace {

// Takes a container or a subtype alone, not the two combined, and falls back to "this" so that the
// messages still read as sentences.
std::string formatName(int format, int command)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, command, &info, sizeof info) != 0 || info.name == nullptr)
        return "this";
    return info.name;
}

bool isCompressed(int subtype)
{
    return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS;
}

}  // namespace

// A sampleFormat of 0 keeps the input's subtype where it can, and an unknown extension keeps its
// container. A 16-bit FLAC input with an output named "a.wav" gives WAV with PCM_16; named
// "a.ogg", it gives Ogg with Vorbis.
int outputFormatFor(const SF_INFO& in, const std::string& path, int sampleFormat)
{
    const int inMajor = in.format & SF_FORMAT_TYPEMASK;
    const int inSubtype = in.format & SF_FORMAT_SUBMASK;
    const int major = containerFor(path) != 0 ? containerFor(path) : inMajor;
    int subtype = sampleFormat != 0 ? sampleFormat : inSubtype;
    if (sampleFormat == 0 && major != inMajor) {
        if (major == SF_FORMAT_OGG)
            subtype = SF_FORMAT_VORBIS;  // the Ogg container's own coding
        else if (isCompressed(inSubtype))
            throw Failure(path, "cannot keep " + formatName(inSubtype, SFC_GET_FORMAT_INFO) + " samples in a " +
                                    formatName(major, SFC_GET_FORMAT_INFO) + " file (choose a --sample-format)");
    }
    SF_INFO out = in;
    // The byte order is carried over only within the same container, since another one may not
    // allow it.
    out.format = major | subtype | (major == inMajor ? in.format & SF_FORMAT_ENDMASK : 0);
    if (!sf_format_check(&out))
        throw Failure(path, "a " + formatName(major, SFC_GET_FORMAT_INFO) + " file cannot hold " +
                                formatName(subtype, SFC_GET_FORMAT_INFO) + " samples" +
                                (sampleFormat == 0 ? " (choose a --sample-format)" : ""));
    return out.format;
}

// Decides by exclusion: whatever is not float, double, Vorbis or Opus counts as integers, u-law
// and A-law included.
bool storesIntegers(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE && !isCompressed(subtype);
}

int sampleFormatNamed(const std::string& name)
{
    static constexpr struct {
        const char* name;
        int subtype;
    } names[] = {{"pcm16", SF_FORMAT_PCM_16}, {"pcm24", SF_FORMAT_PCM_24}, {"pcm32", SF_FORMAT_PCM_32},
                 {"float", SF_FORMAT_FLOAT},  {"double", SF_FORMAT_DOUBLE}};
    for (const auto& entry : names) {
        if (name == entry.name)
            return entry.subtype;
    }
    return 0;
}

// Copies the text tags, and whether there is a peak chunk but not its values, which belong to the
// input's samples. channels must be the input's count, or libsndfile refuses the query and
// hadPeaks is false.
void copyHeader(SNDFILE* from, SNDFILE* to, int channels)
{
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
        if (const char* text = sf_get_string(from, kind))
            sf_set_string(to, kind, text);  // a format without room for it keeps none
    }
    std::vector<double> peaks(static_cast<size_t>(channels));
    const bool hadPeaks = sf_command(from, SFC_GET_MAX_ALL_CHANNELS, peaks.data(),
                                     static_cast<int>(peaks.size() * sizeof(double))) == SF_TRUE;
    // Set either way, because libsndfile adds the chunk to float WAV and AIFF files by default; it
    // refuses the change once samples have been written.
    sf_command(to, SFC_SET_ADD_PEAK_CHUNK, nullptr, hadPeaks ? SF_TRUE : SF_FALSE);
}
