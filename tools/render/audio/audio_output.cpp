#include "audio/audio_output.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/output_format.h"
#include "audio/stream_sizes.h"
#include "messages/failure.h"

namespace {

// What a stream's header says when the length is not known, for containers
// without a mark of their own: as long as a 32-bit size can say.
constexpr int64_t unknownStreamLength = 0xffffffff;

}  // namespace

AudioOutput::AudioOutput(std::string name, int fd, const SF_INFO& input, const OutputSetup& setup)
    : shown(std::move(name)), frameBytes(bytesPerSample(setup.format) * input.channels), expected(setup.frames),
      container(setup.format & SF_FORMAT_TYPEMASK), channels(input.channels), integers(setup.format, setup.dither),
      countsClips(!integers.active() && storesIntegers(setup.format))
{
    io.fd = fd;
    io.writing = true;
    io.stream = setup.stream || !seekable(fd);
    SF_INFO info = input;
    info.format = setup.format;
    std::string reason;
    file = openAudio(io, SFM_WRITE, info, reason);
    if (file == nullptr)
        throw Failure(shown, "cannot write: " + reason);
    if (countsClips)
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // full scale, not wrapped round
    if (setup.rf64Downgrade)
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    double level = setup.compression;
    if (level >= 0.0 && sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE)
        throw Failure(shown, "cannot set the compression level: " + std::string(sf_strerror(file)));
}

AudioOutput::~AudioOutput()
{
    if (file != nullptr)
        sf_close(file);
}

// A stream's header is sent once, before the samples, so it must hold the
// sizes of everything to come. libsndfile makes them from the frames it holds,
// which the truncation command sets (and then, finding no file to cut, fails);
// the write position is put back after it. When the frames to come are not
// known, the header holds the mark that sox writes, and sox, ffmpeg and
// libsndfile read, for "to the end of the stream" (stream_sizes.h): sox reads
// such a WAV to its end, libsndfile and ffmpeg up to 2 GiB of samples. Other
// containers say as many frames as their sizes can.
void AudioOutput::promiseRest()
{
    if (frameBytes == 0)
        return;  // compressed: the header holds no sizes that readers need
    const bool wav = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
    sf_count_t total = expected;
    if (total < 0 && wav)
        total = soxWavUnspecified / frameBytes;
    else if (total < 0 && container == SF_FORMAT_AIFF)
        total = soxAiffUnspecified / frameBytes;
    else if (total < 0)
        total = (unknownStreamLength - io.extent) / frameBytes + written;
    io.promised = std::max<int64_t>(0, (total - written) * frameBytes);  // the length the I/O reports, for the outer sizes
    sf_command(file, SFC_FILE_TRUNCATE, &total, sizeof total);
    sf_seek(file, written, SEEK_SET);
    sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    // sox takes the mark only as it is, not rounded down to whole frames.
    if (expected < 0 && wav) {
        if (const std::optional<size_t> at = findDataChunkSize(io.head).sizeAt) {
            setSizeIn(io.head, *at, soxWavUnspecified);
            setSizeIn(io.head, 4, static_cast<uint32_t>(*at + 4 + soxWavUnspecified - 8));
        }
    }
}

void AudioOutput::write(const float* interleaved, sf_count_t frames)
{
    const auto samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    sf_count_t done;
    if (integers.active()) {
        converted.resize(samples);
        clips += integers.convert(interleaved, converted.data(), samples);
        done = sf_writef_int(file, converted.data(), frames);
    } else {
        if (countsClips)
            clips += std::count_if(interleaved, interleaved + samples, [](float x) { return std::fabs(x) > 1.0f; });
        done = sf_writef_float(file, interleaved, frames);
    }
    if (done != frames || io.error != 0)
        throw Failure(shown, "cannot write: " + reasonOf(io, file));
    written += frames;
    if (io.stream && !io.sending) {
        promiseRest();
        sentHeader = io.head;
        if (!sendHead(io))
            throw Failure(shown, "cannot write: " + reasonOf(io, file));
        io.promised = 0;
    }
}

void AudioOutput::finish()
{
    const int closing = sf_close(file);
    file = nullptr;
    if (io.stream && !io.sending) {
        sentHeader = io.head;
        sendHead(io);
    }
    if (io.error != 0 || closing != 0)
        throw Failure(shown, "cannot write: " + (io.error != 0 ? systemReason(io.error) : std::string(sf_error_number(closing))));
}
