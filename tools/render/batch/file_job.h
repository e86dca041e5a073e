// Filtering one audio file: its input through a chain of its own, on the
// settings as its rate takes them, into its output, with what it gave.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/containers.h"
#include "batch/settings_by_rate.h"

struct FileJob {
    std::string input;   // "-": standard input
    std::string output;  // "-": standard output; empty: none, the file is only measured (-n)
};

// How each output is written.
struct FileOptions {
    ContainerChoice type;      // --type; major 0: the output's name chooses
    int sampleFormat = 0;      // libsndfile subtype of the outputs; 0 keeps the input's (or the nearest)
    bool dither = true;        // TPDF dither for integer outputs of 24 bits or fewer
    double compression = -1.0; // libsndfile's level, 0 to 1; < 0 for its default
    bool keepExisting = false; // --no-clobber: an output that exists is refused
    double gainDb = 0.0;       // --gain: the level after the plug-in, before clipping and dither
    bool allowShort = false;   // --allow-short: an input cut short still gives its output, what was read
};

// What one file gave.
struct FileResult {
    int64_t frames = 0;
    int channels = 0;
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    int64_t clipped = 0;        // output samples beyond full scale, in an integer format
    float peak = 0.0f;          // the largest magnitude written, before clipping
    int64_t beyondFullScale = 0;  // samples written of a magnitude above 1
    std::string cutShort;       // why the input ended early ("the header promises ..."); empty when it did not
    bool withheld = false;      // cut short, so its output file was left as it was (none made)
    std::string conversion;     // how the samples changed to fit the output; empty when they did not
    std::string container;      // the output's container ("FLAC")
    std::vector<std::string> notKept;  // the input's metadata the output could not keep
    std::string settings;       // every stage's values, its notches as placed for the file's rate
};

// The container a job's output is written in: --type's, else its name's (WAV
// for standard output). Throws a Failure naming the output, with the names
// there are, when there is none.
ContainerChoice containerOf(const FileJob& job, const FileOptions& options);

// Refuses output, with a Failure naming it, when it would replace an input of
// jobs or a file of alsoRead, or is the output of one of the first earlier jobs.
void refuseReplacingFilesOf(const std::vector<FileJob>& jobs, size_t earlier, const std::string& output,
                            const std::vector<std::string>& alsoRead = {});

// Filters one file, on the settings as its rate takes them, into its output
// (none: only measured); throws a Failure naming the file that failed. An
// input cut short puts no output file in place unless options.allowShort: one
// that was there stays as it was, and no new one is left; a stream has been
// sent what was read by then.
// progress is called with the frames of each block done, announce once with
// the frames the input's header promises (either may be empty).
FileResult renderFile(SettingsByRate& settings, const FileJob& job, const FileOptions& options,
                      const std::function<void(int64_t)>& progress = {},
                      const std::function<void(int64_t)>& announce = {});
