// Running quillmere-render as a user does, and the audio files it reads and
// writes, through libsndfile.
#pragma once

#include <sndfile.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ToolRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;  // stdout
    std::string err;  // stderr
    long peakKilobytes = 0;  // the most memory it held at once (its peak resident set)
};

struct RunLimits {
    long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, -1 for none
    int umask = -1;             // the tool's umask, -1 for the test's own
    bool withoutDacOverride = false;  // as root: file permissions apply
    // Standard input: this file's content through a pipe when not empty (else
    // /dev/null, or the test's own).
    std::string stdinFrom;
    // Standard input: this file itself, opened for reading, as a shell's
    // "< FILE" hands it over; when not empty.
    std::string stdinFile;
    // Descriptor 3: this file's content through a pipe when not empty, for the
    // tool to read by the name /dev/fd/3, as a shell's <(...) hands it one.
    std::string fd3From;
    // SIGKILL after this many seconds, for a case that would otherwise wait
    // for ever when the tool is wrong; 0 for no limit.
    int killAfterSeconds = 0;
    // Standard output as a pipe, read whole into ToolRun::out (else a file).
    bool stdoutPipe = false;
    // Variables set in the tool's environment, as NAME and value.
    std::vector<std::pair<std::string, std::string>> environment;
    // Called with the tool's process ID once it runs, before the test waits for
    // it: to feed it, signal it or change its files while it runs. (Standard
    // output as a pipe is read after it returns.)
    std::function<void(pid_t)> meanwhile;
    // Standard input: a terminal (a pseudo-terminal of the test's, on which
    // nothing is typed).
    bool stdinTerminal = false;
    // Standard error: a terminal, all that is drawn on it read into
    // ToolRun::err (its line ends as a terminal sends them, "\r\n").
    bool stderrTerminal = false;
};

// Runs the tool with args in directory dir.
ToolRun runTool(const std::vector<std::string>& args, const std::string& dir, const RunLimits& limits = {});

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

// Writes a file as libsndfile writes it by default; a float WAV or AIFF carries
// a PEAK chunk unless peakChunk is false.
void writeAudio(const std::string& path, int format, int rate, int channels, const std::vector<float>& samples,
                bool peakChunk = true);
// Whether the file's header holds a PEAK chunk.
bool hasPeakChunk(const std::string& path);
Audio readAudio(const std::string& path);

// Whether permission bits stop this process's children (false as root when the
// capabilities cannot be dropped).
bool permissionsCanBeEnforced();
