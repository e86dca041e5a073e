#include "render_files.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "audio_file.h"
#include "failure.h"
#include "output_file.h"
#include "progress.h"

namespace fs = std::filesystem;

FileResult renderFile(const PluginSettings& settings, const FileJob& job, int sampleFormat,
                      const std::function<void(int64)>& progress)
{
    const auto began = std::chrono::steady_clock::now();
    AudioInput in(job.input);
    const SF_INFO& info = in.info();
    SF_INFO outInfo = info;
    outInfo.format = outputFormatFor(info, job.output, sampleFormat);
    OutputFile file(job.output);
    AudioOutput out(job.output, file.fd(), outInfo);
    copyTexts(in.handle(), out.handle());
    Chain chain(settings, info.channels, info.samplerate);

    const int channels = info.channels;
    const auto block = static_cast<size_t>(settings.blockSize);
    std::vector<float> interleaved(block * static_cast<size_t>(channels));
    std::vector<float> channel(channels > 1 ? block : 0);
    const bool clips = storesIntegers(outInfo.format);
    FileResult result;
    result.channels = channels;
    for (;;) {
        const auto frames = static_cast<int32>(in.read(interleaved.data(), static_cast<sf_count_t>(block)));
        if (frames == 0)
            break;
        for (int c = 0; c < channels; ++c) {
            // A mono file is its own channel; others are gathered and scattered.
            const float* samples = interleaved.data();
            if (channels > 1) {
                for (int32 i = 0; i < frames; ++i)
                    channel[static_cast<size_t>(i)] = interleaved[static_cast<size_t>(i * channels + c)];
                samples = channel.data();
            }
            const float* filtered = chain.process(c, samples, frames, result.frames);
            for (int32 i = 0; i < frames; ++i) {
                interleaved[static_cast<size_t>(i * channels + c)] = filtered[i];
                if (clips && std::fabs(filtered[i]) > 1.0f)
                    ++result.clipped;
            }
        }
        out.write(interleaved.data(), frames);
        result.frames += frames;
        if (progress)
            progress(frames);
    }
    out.finish();
    file.commit();
    result.audioSeconds = static_cast<double>(result.frames) / info.samplerate;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

namespace {

// The path's file, with symbolic links and dots resolved as far as it exists, to
// compare destinations by.
std::string canonicalPath(const std::string& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : resolved.string();
}

// Why a job's output may not be written, or empty when it may: it would
// replace an input of the batch (the same file, by any name) or an earlier
// job's output.
std::string refusalOf(const std::vector<FileJob>& jobs, size_t index)
{
    const FileJob& job = jobs[index];
    struct stat out;
    if (stat(job.output.c_str(), &out) == 0) {
        for (const FileJob& other : jobs) {
            struct stat in;
            if (stat(other.input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
                return "is an input, and would be lost; write the output elsewhere";
        }
    }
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
    return line;
}

int64 framesOf(const std::vector<FileJob>& jobs)
{
    int64 total = 0;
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
                const std::string refusal = refusalOf(jobs, i);
                if (!refusal.empty())
                    throw Failure(job.output, refusal);
                const FileResult result = renderFile(settings, job, options.sampleFormat,
                                                     [&](int64 frames) { progress.addFrames(frames); });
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
