#include "render_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "audio_file.h"
#include "failure.h"
#include "file_identity.h"
#include "output_file.h"
#include "progress.h"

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
auto forFile(const std::string& input, Step step)
{
    try {
        return step();
    } catch (const Failure& failure) {
        throw Failure(input, failure.what());
    }
}

}  // namespace

FileResult renderFile(const PluginSettings& settings, const FileJob& job, int sampleFormat,
                      const std::function<void(int64_t)>& progress)
{
    const auto began = std::chrono::steady_clock::now();
    AudioInput in(job.input);
    const SF_INFO& info = in.info();
    const auto chain =
        forFile(job.input, [&] { return std::make_unique<Chain>(settings, info.channels, info.samplerate); });
    SF_INFO outInfo = info;
    outInfo.format = outputFormatFor(info, job.output, sampleFormat);
    OutputFile file(job.output);
    AudioOutput out(job.output, file.fd(), outInfo);
    copyHeader(in.handle(), out.handle(), info.channels);

    // The file is read and written a chunk of whole blocks at a time, so that the
    // system calls stay few at any block size; the blocks start where they would
    // if it were read block by block.
    const int channels = info.channels;
    const auto block = static_cast<size_t>(settings.blockSize);
    const size_t chunk = block * ((chunkFrames + block - 1) / block);
    std::vector<float> interleaved(chunk * static_cast<size_t>(channels));
    std::vector<float> channel(block);
    const bool clips = storesIntegers(outInfo.format);
    FileResult result;
    result.channels = channels;
    result.placements = chain->placements();
    while (const auto got = static_cast<size_t>(in.read(interleaved.data(), static_cast<sf_count_t>(chunk)))) {
        for (size_t first = 0; first < got; first += block)
            forFile(job.input, [&] {
                filterBlock(*chain, interleaved.data() + first * static_cast<size_t>(channels), channels,
                            static_cast<int32_t>(std::min(block, got - first)),
                            result.frames + static_cast<int64_t>(first), channel);
            });
        const auto samples = static_cast<long>(got * static_cast<size_t>(channels));
        if (clips)
            result.clipped += std::count_if(interleaved.begin(), interleaved.begin() + samples,
                                            [](float x) { return std::fabs(x) > 1.0f; });
        out.write(interleaved.data(), static_cast<sf_count_t>(got));
        result.frames += static_cast<int64_t>(got);
        if (progress)
            progress(static_cast<int64_t>(got));
    }
    out.finish();
    file.commit();
    result.audioSeconds = static_cast<double>(result.frames) / info.samplerate;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

namespace {

// Why a job's output may not be written, or empty when it may: it would
// replace an input of the batch or another file the run reads (the same file,
// by any name), or an earlier job's output.
std::string refusalOf(const std::vector<FileJob>& jobs, size_t index, const std::vector<std::string>& alsoRead)
{
    const FileJob& job = jobs[index];
    std::vector<std::string> reads = alsoRead;
    for (const FileJob& other : jobs)
        reads.push_back(other.input);
    if (replacesAny(job.output, reads))
        return replacesInput;
    const std::string mine = canonicalPath(job.output);
    for (size_t i = 0; i < index; ++i) {
        if (canonicalPath(jobs[i].output) == mine)
            return "is also the output of " + jobs[i].input;
    }
    return {};
}

std::string closingLine(const FileJob& job, const FileResult& r)
{
    char text[256];
    std::snprintf(text, sizeof text, ": %lld samples%s, %.2f s of audio, %.0f times real time", static_cast<long long>(r.frames),
                  r.channels > 1 ? (" in each of " + std::to_string(r.channels) + " channels").c_str() : "",
                  r.audioSeconds, r.wallSeconds > 0.0 ? r.audioSeconds / r.wallSeconds : 0.0);
    std::string line = job.input + " -> " + job.output + text;
    if (r.clipped > 0)
        line += "; " + std::to_string(r.clipped) + " samples clipped at full scale";
    if (!r.placements.empty())
        line += "; " + r.placements;
    return line;
}

int64_t framesOf(const std::vector<FileJob>& jobs)
{
    int64_t total = 0;
    for (const FileJob& job : jobs) {
        SF_INFO info{};
        if (SNDFILE* file = sf_open(job.input.c_str(), SFM_READ, &info)) {
            total += info.frames;
            sf_close(file);
        }
    }
    return total;
}

}  // namespace

int renderBatch(const PluginSettings& settings, const std::vector<FileJob>& jobs, const BatchOptions& options)
{
    Progress progress(!options.quiet, options.quiet ? 0 : framesOf(jobs), static_cast<int>(jobs.size()));
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const FileJob& job = jobs[i];
            try {
                const std::string refusal = refusalOf(jobs, i, options.alsoRead);
                if (!refusal.empty())
                    throw Failure(job.output, refusal);
                const FileResult result = renderFile(settings, job, options.sampleFormat,
                                                     [&](int64_t frames) { progress.addFrames(frames); });
                if (!options.quiet)
                    progress.print(stdout, closingLine(job, result));
            } catch (const Failure& failure) {
                ++failed;
                progress.print(stderr, std::string("quillmere-render: ") + failure.what());
            } catch (const std::exception& error) {
                ++failed;
                progress.print(stderr, "quillmere-render: " + job.input + ": " + error.what());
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
    return failed;
}
