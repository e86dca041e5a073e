// Filtering audio files, several at once: each file a job (file_job.h) on one
// of the batch's threads, told of in its closing line or its failure, with a
// progress bar meanwhile.
#pragma once

#include <string>
#include <vector>

#include "batch/file_job.h"

struct BatchOptions {
    int jobs = 1;           // files at once
    bool quiet = false;     // no progress bar, no closing lines and no notes
    FileOptions file;
    std::vector<std::string> alsoRead;  // files besides the inputs that the run reads (a state)
};

// Filters every job and tells of each: a closing line on stdout (stderr when an
// output is standard output), or a failure on stderr; a clip count is a
// warning on stderr. Outputs that would replace an input of the batch or a file
// in options.alsoRead, or another job's output, are refused. An input cut
// short is a failure told in one line, its output file not written, unless
// options.file.allowShort. Each notch is placed once for each rate among the
// files. Returns the number of files that failed, and that of files that could
// not be filtered at all (one cut short was, as far as it went).
struct BatchResult {
    int failed = 0;
    int unwritten = 0;
};
BatchResult renderBatch(const PluginSettings& settings, const std::vector<FileJob>& jobs, const BatchOptions& options);
