#include "audio/audio_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/output_file.h"
#include "messages/failure.h"

namespace {

// Frame counts at or beyond this are libsndfile's "not known" (SF_COUNT_MAX,
// or a count made from a stream's unknown length).
constexpr int64_t beyondAnyFile = int64_t{1} << 62;

}  // namespace

AudioInput::AudioInput(const std::string& path) : shown(path == standardStream ? standardInputName : path)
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
    return frames >= 0 && frames < beyondAnyFile ? frames : -1;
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
