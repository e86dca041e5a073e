// Filtering audio files: each input through a chain of its own, into its
// output, several files at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chain.h"

struct FileJob {
    std::string input;
    std::string output;
};

struct BatchOptions {
    int jobs = 1;           // files at once
    bool quiet = false;     // no progress bar and no closing lines
    int sampleFormat = 0;   // libsndfile subtype of the outputs; 0 keeps the input's
    std::vector<std::string> alsoRead;  // files besides the inputs that the run reads (a state)
};

// What one file gave.
struct FileResult {
    int64_t frames = 0;
    int channels = 0;
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    int64_t clipped = 0;  // output samples beyond full scale, in an integer format
    std::string placements;  // where the notches were placed for the file's rate
};

// Filters one file; throws a Failure naming the file that failed. progress is
// called with the frames of each block done (may be empty).
FileResult renderFile(const PluginSettings& settings, const FileJob& job, int sampleFormat,
                      const std::function<void(int64_t)>& progress = {});

// Filters every job and tells of each: a closing line on stdout, or a failure
// on stderr. Outputs that would replace an input of the batch or a file in
// options.alsoRead, or another job's output, are refused. Returns the number of files that failed.
int renderBatch(const PluginSettings& settings, const std::vector<FileJob>& jobs, const BatchOptions& options);
