#include "batch/batch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "audio/audio_input.h"
#include "batch/closing_line.h"
#include "batch/progress.h"
#include "files/output_file.h"
#include "messages/failure.h"
#include "messages/number_text.h"

namespace {

// The frames of the inputs that are regular files, for the progress bar: only
// those can be opened twice. Standard input, a pipe by name (/dev/fd/N) or a
// fifo gives what it holds once, to the job that reads it, which tells the bar
// the frames its header promises (counted marks each job counted here).
int64_t framesOf(const std::vector<FileJob>& jobs, std::vector<bool>& counted)
{
    int64_t total = 0;
    counted.assign(jobs.size(), false);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const FileJob& job = jobs[i];
        if (!readsAgain(job.input))
            continue;
        SF_INFO info{};
        if (SNDFILE* file = sf_open(job.input.c_str(), SFM_READ, &info)) {
            total += info.frames;
            counted[i] = true;
            sf_close(file);
        }
    }
    return total;
}

// " (the peak was +2.3 dB over it; --gain -2.4 keeps it below)": what the
// clip warning offers to act on, the gain that brings the peak to full scale
// rounded down to a tenth of a decibel, with any --gain given.
std::string headroomOf(float peak, double gainDb)
{
    const double over = 20.0 * std::log10(static_cast<double>(peak));
    char text[96];
    std::snprintf(text, sizeof text, " (the peak was %.2f dB over it; --gain %.1f keeps it below)", over,
                  std::floor((gainDb - over) * 10.0) / 10.0);
    return text;
}

}  // namespace

BatchResult renderBatch(const PluginSettings& given, const std::vector<FileJob>& jobs, const BatchOptions& options)
{
    SettingsByRate settings(given);
    const bool toStdout = std::any_of(jobs.begin(), jobs.end(), [](const FileJob& j) { return j.output == standardStream; });
    std::FILE* const closing = toStdout ? stderr : stdout;
    std::vector<bool> counted(jobs.size(), true);
    Progress progress(!options.quiet, options.quiet ? 0 : framesOf(jobs, counted), static_cast<int>(jobs.size()));
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0}, unwritten{0};
    auto tell = [&](const std::string& line) { progress.print(stderr, "quillmere-render: " + line); };
    // What a file's output (or its measure, -n) gave: the conversion, the
    // closing line and the clips.
    auto tellWritten = [&](const FileJob& job, const std::string& input, const FileResult& result) {
        if (!result.conversion.empty() && !options.quiet)
            tell(input + " -> " + job.output + ": " + result.conversion);
        if (!options.quiet)
            progress.print(closing, closingLine(job, result));
        if (result.clipped > 0)
            tell(input + ": " + samplesText(result.clipped) +
                 " clipped at full scale" + headroomOf(result.peak, options.file.gainDb));
    };
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const FileJob& job = jobs[i];
            const std::string input = inputName(job.input);
            try {
                if (job.output != standardStream && !job.output.empty())
                    refuseReplacingFilesOf(jobs, i, job.output, options.alsoRead);
                const FileResult result = renderFile(
                    settings, job, options.file, [&](int64_t frames) { progress.addFrames(frames); },
                    counted[i] ? std::function<void(int64_t)>() : [&](int64_t frames) { progress.addTotal(frames); });
                if (!result.withheld)
                    tellWritten(job, input, result);
                if (!result.cutShort.empty()) {
                    failed += options.file.allowShort ? 0 : 1;
                    tell(input + ": " + result.cutShort +
                         (result.withheld ? "; " + job.output + " not written (--allow-short writes what was read)" : ""));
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
