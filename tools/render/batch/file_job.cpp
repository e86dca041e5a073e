#include "batch/file_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "audio/audio_input.h"
#include "audio/audio_output.h"
#include "audio/metadata.h"
#include "audio/output_format.h"
#include "files/file_identity.h"
#include "files/output_file.h"
#include "measure/hum_removal.h"
#include "measure/settings_at_rate.h"
#include "messages/failure.h"
#include "messages/number_text.h"
#include "plugin/chain.h"

// Frames read and written at once, at least.
constexpr size_t chunkFrames = 16384;

namespace {

// One block of interleaved frames through the chain, channel by channel, in
// place; channel is room for one channel of a block.
void filterBlock(Chain& chain, float* frames, int channels, int32_t count, int64_t start, std::vector<float>& channel)
{
    if (channels == 1) {
        const float* filtered = chain.process(0, frames, count, start);
        std::copy(filtered, filtered + count, frames);
        return;
    }
    for (int c = 0; c < channels; ++c) {
        for (int32_t i = 0; i < count; ++i)
            channel[static_cast<size_t>(i)] = frames[i * channels + c];
        const float* filtered = chain.process(c, channel.data(), count, start);
        for (int32_t i = 0; i < count; ++i)
            frames[i * channels + c] = filtered[i];
    }
}

// What step returns; a Failure of the plug-in's that it throws is told as one
// of the file it was filtering.
template <class Step>
decltype(auto) forFile(const std::string& input, Step step)
{
    try {
        return step();
    } catch (const Failure& failure) {
        throw Failure(input, failure.what());
    }
}

// The frames an output will get: the input's, where they are known.
int64_t framesToCome(const AudioInput& in)
{
    if (in.isStream())
        return in.promisedFrames();
    return in.endMissing() ? -1 : in.info().frames;
}

// Whether an input ended before its header said, and how; empty when it did not.
std::string shortfallOf(const AudioInput& in, int64_t frames)
{
    const std::string count = ", there were " + samplesText(frames);
    const std::string reason = in.failure().empty() ? "" : " (" + in.failure() + ")";
    if (in.promisedFrames() > frames)
        return "cut short: the header promises " + std::to_string(in.promisedFrames()) + " samples" + count + reason;
    if (in.endMissing())
        return "cut short: its end is missing" + count + reason;
    if (!in.failure().empty())
        throw Failure(in.name(), "cannot read: " + in.failure());
    return {};
}

// "; gain -3 dB": the level change after the plug-in, for the closing line.
std::string gainText(double db)
{
    if (db == 0.0)
        return {};
    char text[48];
    std::snprintf(text, sizeof text, "; gain %+g dB", db);
    return text;
}

// What the output kept of the input's metadata, read back from the file it
// wrote, or from the header of a stream as it was sent; what libsndfile was
// handed where that cannot be read.
std::vector<std::string> metadataLost(const Metadata& wanted, const Metadata& handed, const OutputFile& file,
                                      const AudioOutput& out)
{
    FileIo io;
    if (out.isStream()) {
        io.stream = true;
        io.head = out.streamHeader();
        io.extent = static_cast<sf_count_t>(io.head.size());
    } else {
        io.fd = file.fd();
    }
    SF_INFO info{};
    std::string reason;
    SNDFILE* written = openAudio(io, SFM_READ, info, reason);
    if (written == nullptr)
        return notKept(wanted, handed);
    const Metadata kept = readMetadata(written, info, out.isStream() ? InputBytes{} : InputBytes{file.fd(), 0, nullptr});
    sf_close(written);
    return notKept(wanted, kept);
}

}  // namespace

ContainerChoice containerOf(const FileJob& job, const FileOptions& options)
{
    if (options.type.major != 0)
        return options.type;
    ContainerChoice named = containerForPath(job.output);
    if (named.major == 0 && (job.output == standardStream || streamsTo(job.output)))
        named = containerNamed("wav");  // a stream by a name that names no container: /dev/null, /dev/fd/1
    if (named.major == 0)
        throw Failure(job.output, "no container has this name; name the output with one of " + containerNames() +
                                      ", or give --type");
    return named;
}

void refuseReplacingFilesOf(const std::vector<FileJob>& jobs, size_t earlier, const std::string& output,
                            const std::vector<std::string>& alsoRead)
{
    std::vector<std::string> reads = alsoRead;
    for (const FileJob& job : jobs)
        reads.push_back(job.input);
    std::vector<OtherOutput> outputs;
    for (size_t i = 0; i < earlier; ++i)
        outputs.push_back({jobs[i].output, "is also the output of " + jobs[i].input});
    refuseReplacing(output, reads, outputs);
}

namespace {

// Where a job's filtered samples go: its output, in the format chosen for it,
// with the input's metadata. An output that cannot hold them is refused before
// anything is written.
struct Destination {
    const OutputRequest request;
    const OutputFormat format;
    OutputFile file;
    AudioOutput out;
    Metadata handed;  // what libsndfile holds (and reads from) until it closes

    Destination(const FileJob& job, const FileOptions& options, const AudioInput& in, const Metadata& metadata)
        : request{containerOf(job, options), options.sampleFormat, framesToCome(in), streamsTo(job.output)},
          format(checkedFormat(job, options, in.info(), request)), file(job.output, options.keepExisting),
          out(job.output == standardStream ? standardOutputName : job.output, file.fd(), in.info(),
              {format.format, format.rf64Downgrade, request.frames, options.compression, request.stream,
               options.dither}),
          handed(writeMetadata(out.handle(), metadata, format.format, out.isStream()))
    {
    }

    // A FLAC's comments as written and its pictures, into a FLAC file once
    // libsndfile has written it (a stream's header is gone by then).
    void carryFlacBlocks(const Metadata& metadata)
    {
        const FlacBlocks& flac = metadata.flac;
        if ((format.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC || out.isStream() || !flac.read ||
            (flac.comments.empty() && flac.pictures.empty()))
            return;
        try {
            file.rewrite([&](int fd, const std::function<int()>& fresh) { return writeFlacBlocks(fd, flac, fresh); });
        } catch (const std::runtime_error& error) {
            throw Failure(file.destination(), std::string("cannot write: ") + error.what());
        }
    }

    static OutputFormat checkedFormat(const FileJob& job, const FileOptions& options, const SF_INFO& info,
                                      const OutputRequest& request)
    {
        OutputFormat format = outputFormatFor(info, job.output, request);
        if (options.compression >= 0.0 && !takesCompression(format.format))
            throw Failure(job.output, "--compression is for FLAC, Vorbis, Opus and MP3 outputs, and this is " +
                                          containerName(format.format & SF_FORMAT_TYPEMASK));
        return format;
    }
};

}  // namespace

FileResult renderFile(SettingsByRate& settingsByRate, const FileJob& job, const FileOptions& options,
                      const std::function<void(int64_t)>& progress, const std::function<void(int64_t)>& announce)
{
    const auto began = std::chrono::steady_clock::now();
    if (!job.output.empty())
        containerOf(job, options);  // a name that names no container is refused before the input is read
    AudioInput in(job.input);
    if (announce && in.promisedFrames() >= 0)
        announce(in.promisedFrames());
    const SF_INFO& info = in.info();
    std::optional<PluginSettings> ownHum;  // --hum auto: this file's chain
    if (settingsByRate.settings().findHum)
        ownHum = humRemovalFor(settingsByRate.settings(), job.input);
    const PluginSettings& settings = ownHum ? *ownHum : forFile(in.name(), [&]() -> const PluginSettings& {
        return settingsByRate.at(info.samplerate);
    });
    const auto chain =
        forFile(in.name(), [&] { return std::make_unique<Chain>(settings, info.channels, info.samplerate); });
    const Metadata metadata = readMetadata(in.handle(), info, in.bytes());
    std::optional<Destination> to;
    if (!job.output.empty())
        to.emplace(job, options, in, metadata);

    // The file is read and written a chunk of whole blocks at a time, so that the
    // system calls stay few at any block size; the blocks start where they would
    // if it were read block by block.
    const int channels = info.channels;
    const auto block = static_cast<size_t>(settings.blockSize);
    const size_t chunk = block * ((chunkFrames + block - 1) / block);
    std::vector<float> interleaved(chunk * static_cast<size_t>(channels));
    std::vector<float> channel(block);
    const auto gain = static_cast<float>(std::pow(10.0, options.gainDb / 20.0));
    FileResult result;
    result.channels = channels;
    result.settings = forFile(in.name(), [&] { return settingsUsed(settings); }) + gainText(options.gainDb);
    while (const auto got = static_cast<size_t>(in.readWhatIsThere(interleaved.data(), static_cast<sf_count_t>(chunk)))) {
        for (size_t first = 0; first < got; first += block)
            forFile(in.name(), [&] {
                filterBlock(*chain, interleaved.data() + first * static_cast<size_t>(channels), channels,
                            static_cast<int32_t>(std::min(block, got - first)),
                            result.frames + static_cast<int64_t>(first), channel);
            });
        // One pass: the gain (at 0 dB a multiplication by 1, which keeps every
        // bit), the peak and the samples beyond full scale.
        const auto samples = got * static_cast<size_t>(channels);
        for (size_t i = 0; i < samples; ++i) {
            const float level = std::fabs(interleaved[i] *= gain);
            result.peak = std::max(result.peak, level);
            result.beyondFullScale += level > 1.0f;
        }
        if (to)
            to->out.write(interleaved.data(), static_cast<sf_count_t>(got));
        result.frames += static_cast<int64_t>(got);
        if (progress)
            progress(static_cast<int64_t>(got));
    }
    result.cutShort = shortfallOf(in, result.frames);
    // A file is replaced only by a whole render of its input; what a stream
    // (written straight) was sent cannot be taken back, so it is finished.
    result.withheld = to && !to->file.straight() && !result.cutShort.empty() && !options.allowShort;
    if (to && !result.withheld) {
        result.clipped = to->out.clipped();
        to->out.finish();
        to->carryFlacBlocks(metadata);
        result.notKept = metadataLost(metadata, to->handed, to->file, to->out);
        to->file.commit();
        result.conversion = to->format.note;
        result.container = containerName(to->format.format & SF_FORMAT_TYPEMASK);
    }
    result.audioSeconds = static_cast<double>(result.frames) / info.samplerate;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}
