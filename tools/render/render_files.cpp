#include "render_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "audio_file.h"
#include "dither.h"
#include "failure.h"
#include "file_identity.h"
#include "metadata.h"
#include "output_file.h"
#include "progress.h"
#include "settings_at_rate.h"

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
    const std::string count = ", there were " + std::to_string(frames) + (frames == 1 ? " sample" : " samples");
    const std::string reason = in.failure().empty() ? "" : " (" + in.failure() + ")";
    if (in.promisedFrames() > frames)
        return "cut short: the header promises " + std::to_string(in.promisedFrames()) + " samples" + count + reason;
    if (in.endMissing())
        return "cut short: its end is missing" + count + reason;
    if (!in.failure().empty())
        throw Failure(in.name(), "cannot read: " + in.failure());
    return {};
}

// What the output kept of the input's metadata, read back from the file it
// wrote (a stream cannot be read back: what libsndfile took is taken as kept).
std::vector<std::string> metadataLost(const Metadata& wanted, const OutputFile& file, const AudioOutput& out,
                                      int channels)
{
    if (out.isStream())
        return {};
    FileIo io;
    io.fd = file.fd();
    SF_INFO info{};
    std::string reason;
    SNDFILE* written = openAudio(io, SFM_READ, info, reason);
    if (written == nullptr)
        return {};
    const Metadata kept = readMetadata(written, channels);
    sf_close(written);
    return notKept(wanted, kept);
}

}  // namespace

ContainerChoice containerOf(const FileJob& job, const FileOptions& options)
{
    if (options.type.major != 0)
        return options.type;
    const ContainerChoice named = job.output == standardStream ? containerNamed("wav") : containerForPath(job.output);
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

FileResult renderFile(SettingsByRate& settingsByRate, const FileJob& job, const FileOptions& options,
                      const std::function<void(int64_t)>& progress)
{
    const auto began = std::chrono::steady_clock::now();
    const ContainerChoice container = containerOf(job, options);
    AudioInput in(job.input);
    const SF_INFO& info = in.info();
    const PluginSettings& settings = forFile(in.name(), [&]() -> const PluginSettings& {
        return settingsByRate.at(info.samplerate);
    });
    const auto chain =
        forFile(in.name(), [&] { return std::make_unique<Chain>(settings, info.channels, info.samplerate); });
    const Metadata metadata = readMetadata(in.handle(), info.channels);
    OutputRequest request{container, options.sampleFormat, framesToCome(in), streamsTo(job.output)};
    const OutputFormat format = outputFormatFor(info, job.output, request);
    if (options.compression >= 0.0 && !takesCompression(format.format))
        throw Failure(job.output, "--compression is for FLAC, Vorbis, Opus and MP3 outputs, and this is " +
                                      containerName(format.format & SF_FORMAT_TYPEMASK));
    OutputFile file(job.output, options.keepExisting);
    const std::string& shown = job.output == standardStream ? standardOutputName : job.output;
    AudioOutput out(shown, file.fd(), info,
                    {format.format, format.rf64Downgrade, request.frames, options.compression, request.stream});
    writeMetadata(out.handle(), metadata, out.isStream());
    Dither dither(format.format, options.dither);

    // The file is read and written a chunk of whole blocks at a time, so that the
    // system calls stay few at any block size; the blocks start where they would
    // if it were read block by block.
    const int channels = info.channels;
    const auto block = static_cast<size_t>(settings.blockSize);
    const size_t chunk = block * ((chunkFrames + block - 1) / block);
    std::vector<float> interleaved(chunk * static_cast<size_t>(channels));
    std::vector<float> channel(block);
    const bool clips = storesIntegers(format.format);
    FileResult result;
    result.channels = channels;
    result.placements = placementsOf(settings);
    while (const auto got = static_cast<size_t>(in.readWhatIsThere(interleaved.data(), static_cast<sf_count_t>(chunk)))) {
        for (size_t first = 0; first < got; first += block)
            forFile(in.name(), [&] {
                filterBlock(*chain, interleaved.data() + first * static_cast<size_t>(channels), channels,
                            static_cast<int32_t>(std::min(block, got - first)),
                            result.frames + static_cast<int64_t>(first), channel);
            });
        const auto samples = got * static_cast<size_t>(channels);
        if (clips)
            result.clipped += std::count_if(interleaved.begin(), interleaved.begin() + static_cast<long>(samples),
                                            [](float x) { return std::fabs(x) > 1.0f; });
        dither.apply(interleaved.data(), samples);
        out.write(interleaved.data(), static_cast<sf_count_t>(got));
        result.frames += static_cast<int64_t>(got);
        if (progress)
            progress(static_cast<int64_t>(got));
    }
    result.cutShort = shortfallOf(in, result.frames);
    out.finish();
    result.notKept = metadataLost(metadata, file, out, channels);
    file.commit();
    result.conversion = format.note;
    result.container = containerName(format.format & SF_FORMAT_TYPEMASK);
    result.audioSeconds = static_cast<double>(result.frames) / info.samplerate;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

namespace {

// "2.50 s", "20.8 ms", "21 µs": the audio's length, readable at any length.
std::string lengthOf(double seconds)
{
    char text[32];
    if (seconds >= 0.1 || seconds == 0.0)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f \u00b5s", seconds * 1e6);
    return text;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string closingLine(const FileJob& job, const FileResult& r)
{
    std::string line = (job.input == standardStream ? standardInputName : job.input) + " -> " +
                       (job.output == standardStream ? standardOutputName : job.output) + ": " +
                       std::to_string(r.frames) + (r.frames == 1 ? " sample" : " samples");
    if (r.channels > 1)
        line += " in each of " + std::to_string(r.channels) + " channels";
    line += ", " + lengthOf(r.audioSeconds) + " of audio";
    // A speed is worth telling only for audio long enough that the start of the
    // run does not make up most of its time; what the machine was doing
    // meanwhile decides nothing else in the line.
    if (r.audioSeconds >= 0.1 && r.wallSeconds > 0.0) {
        char speed[64];
        std::snprintf(speed, sizeof speed, ", %.0f times real time", r.audioSeconds / r.wallSeconds);
        line += speed;
    }
    if (!r.notKept.empty())
        line += "; not kept in " + r.container + ": " + joined(r.notKept);
    if (!r.placements.empty())
        line += "; " + r.placements;
    return line;
}

// The frames of the inputs that are regular files, for the progress bar: only
// those can be opened twice. Standard input, a pipe by name (/dev/fd/N) or a
// fifo gives what it holds once, to the job that reads it.
int64_t framesOf(const std::vector<FileJob>& jobs)
{
    int64_t total = 0;
    for (const FileJob& job : jobs) {
        struct stat status;
        if (job.input == standardStream || stat(job.input.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        SF_INFO info{};
        if (SNDFILE* file = sf_open(job.input.c_str(), SFM_READ, &info)) {
            total += info.frames;
            sf_close(file);
        }
    }
    return total;
}

}  // namespace

BatchResult renderBatch(const PluginSettings& given, const std::vector<FileJob>& jobs, const BatchOptions& options)
{
    SettingsByRate settings(given);
    const bool toStdout = std::any_of(jobs.begin(), jobs.end(), [](const FileJob& j) { return j.output == standardStream; });
    std::FILE* const closing = toStdout ? stderr : stdout;
    Progress progress(!options.quiet, options.quiet ? 0 : framesOf(jobs), static_cast<int>(jobs.size()));
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0}, unwritten{0};
    auto tell = [&](const std::string& line) { progress.print(stderr, "quillmere-render: " + line); };
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const FileJob& job = jobs[i];
            const std::string input = job.input == standardStream ? standardInputName : job.input;
            try {
                if (job.output != standardStream)
                    refuseReplacingFilesOf(jobs, i, job.output, options.alsoRead);
                const FileResult result = renderFile(settings, job, options.file,
                                                     [&](int64_t frames) { progress.addFrames(frames); });
                if (!result.conversion.empty() && !options.quiet)
                    tell(input + " -> " + job.output + ": " + result.conversion);
                if (!options.quiet)
                    progress.print(closing, closingLine(job, result));
                if (result.clipped > 0)
                    tell(input + ": " + std::to_string(result.clipped) +
                         (result.clipped == 1 ? " sample" : " samples") + " clipped at full scale");
                if (!result.cutShort.empty()) {
                    failed += options.allowShort ? 0 : 1;
                    tell(input + ": " + result.cutShort);
                }
            } catch (const Failure& failure) {
                ++failed;
                ++unwritten;
                tell(failure.what());
            } catch (const std::exception& error) {
                ++failed;
                ++unwritten;
                tell(input + ": " + error.what());
            }
            progress.fileDone();
        }
    };
    const int threads = std::max(1, std::min<int>(options.jobs, static_cast<int>(jobs.size())));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    return {failed, unwritten};
}
