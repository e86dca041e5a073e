// Which names mean the same file, so that no output replaces a file the same run
// reads or another of its outputs.
#pragma once

#include <string>
#include <vector>

// Another output of the same run, and what an output at the same place is told
// ("is also the output of in.wav").
struct OtherOutput {
    std::string path;
    std::string clash;
};

// Refuses output, with a Failure naming it, when it would replace one of reads
// (a file that exists and is one of them by any name: links, dots, another
// directory's view of it; "-" is standard input, and so whatever is redirected
// into it), or would write the fifo it reads, or when it lies where one of
// others does (by its path with links and dots resolved as far as it exists,
// since an output need not exist yet).
void refuseReplacing(const std::string& output, const std::vector<std::string>& reads,
                     const std::vector<OtherOutput>& others = {});
