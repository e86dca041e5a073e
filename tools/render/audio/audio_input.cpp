#include "audio/audio_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "audio/output_format.h"
#include "audio/stream_sizes.h"
#include "files/output_file.h"
#include "messages/failure.h"

namespace {

// A WAV or RF64 stream whose writer left the size of its data 0, for "to the
// end of the stream": libsndfile would read no samples of it, so the size is
// read ahead of libsndfile and made one it reads to the end: the most a RIFF
// size can say, and for an RF64 more than any file holds.
void readZeroSizeToTheEnd(FileIo& io)
{
    for (size_t wanted = 12;;) {
        if (readAhead(io, wanted) < wanted)
            return;  // too short for a header, or one beyond what the head keeps
        const DataChunkSearch search = findDataChunkSize(io.head);
        if (search.sizeAt) {
            if (sizeIn(io.head, *search.sizeAt, search.width) == 0)
                setSizeIn(io.head, *search.sizeAt, search.width == 4 ? 0xffffffff : uint64_t{1} << 62, search.width);
            return;
        }
        if (search.more == 0)
            return;  // not a WAV
        wanted = search.more;
    }
}

}  // namespace

std::string inputName(const std::string& path)
{
    return path == standardStream ? standardInputName : path;
}

bool readsAgain(const std::string& path)
{
    struct stat status;
    return path != standardStream && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

AudioInput::AudioInput(const std::string& path) : shown(inputName(path))
{
    if (path == standardStream) {
        io.fd = STDIN_FILENO;
        ownsDescriptor = false;
    } else {
        io.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (io.fd < 0)
            throw Failure(shown, "cannot open: " + systemReason(errno));
        struct stat status;
        if (fstat(io.fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            close(io.fd);
            throw Failure(shown, "is a directory, not an audio file");
        }
    }
    io.stream = !seekable(io.fd);
    if (!io.stream && !ownsDescriptor)
        io.base = lseek(io.fd, 0, SEEK_CUR);
    if (isatty(io.fd)) {
        if (ownsDescriptor)
            close(io.fd);
        throw Failure(shown, "is a terminal; give an audio file, or send one in through a pipe");
    }
    if (io.stream)
        readZeroSizeToTheEnd(io);
    std::string reason;
    file = openAudio(io, SFM_READ, format, reason);
    if (file == nullptr) {
        if (ownsDescriptor)
            close(io.fd);
        throw Failure(shown, "not an audio file in a format libsndfile reads (" + reason + ")");
    }
    promised = readPromise();
}

AudioInput::~AudioInput()
{
    if (file != nullptr)
        sf_close(file);
    if (ownsDescriptor)
        close(io.fd);
}

// The header read as if the file had no end: what it counts then is its own
// promise, unless libsndfile took the count from the length (as it does for
// every W64, for an AU of unknown length, ...), or the header holds a mark
// for an unknown length.
int64_t AudioInput::readPromise()
{
    int64_t frames = format.frames;
    if (!io.stream) {
        FileIo probe;
        probe.fd = io.fd;
        probe.base = io.base;
        probe.unbounded = true;
        SF_INFO info{};
        std::string reason;
        SNDFILE* header = openAudio(probe, SFM_READ, info, reason);
        frames = header != nullptr ? info.frames : -1;
        if (header != nullptr)
            sf_close(header);
    }
    if (frames < 0 || promisesNoLength(frames, bytesPerSample(format.format) * format.channels))
        return -1;
    return frames;
}

sf_count_t AudioInput::read(float* interleaved, sf_count_t frames)
{
    const sf_count_t got = readWhatIsThere(interleaved, frames);
    if (!readFailure.empty())
        throw Failure(shown, "cannot read: " + readFailure);
    return got;
}

sf_count_t AudioInput::readWhatIsThere(float* interleaved, sf_count_t frames)
{
    sf_count_t got = 0;
    while (got < frames && readFailure.empty()) {
        const sf_count_t n = sf_readf_float(file, interleaved + got * format.channels, frames - got);
        if (n > 0)
            got += n;
        if (io.error != 0 || (n < frames - got && sf_error(file) != SF_ERR_NO_ERROR))
            readFailure = reasonOf(io, file);
        else if (n <= 0)
            break;
    }
    return got;
}
