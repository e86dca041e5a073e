// Files the tool writes, made whole or not at all: each is written to a
// temporary file beside its destination (so that the rename stays on one file
// system) and renamed onto it only once it is complete and on disk. A failure,
// an early exit or an interrupting signal removes the temporary file and leaves
// whatever was at the destination as it was.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

class OutputFile {
public:
    // Creates the temporary file beside destination; throws a Failure naming
    // destination when it cannot.
    explicit OutputFile(std::string destination);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return descriptor; }
    const std::string& destination() const { return target; }
    const std::string& temporaryPath() const { return temporary; }
    // Flushes to disk, gives the file the mode a new file (or the file it
    // replaces) would have, closes it and renames it onto the destination.
    // Throws a Failure naming the destination when any of it fails.
    void commit();
    // Closes the file without renaming it, for a writer (such as a plotting
    // program) that writes the temporary path itself; commit then renames.
    void closeForOtherWriter();

private:
    std::string target;
    std::string temporary;
    int descriptor = -1;
    bool committed = false;
};

// Writes bytes to path whole, through an OutputFile.
void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
// The bytes of a state file; throws a Failure naming it when it cannot be read
// or is too large (over a MiB) to be a plug-in's state.
std::vector<unsigned char> readStateFile(const std::string& path);

// Once at start, before any other thread: SIGINT, SIGTERM and SIGHUP then remove
// every temporary file before the program ends as the signal would have ended
// it; a closed pipe or a file-size limit shows as a failed write instead of
// ending the program. Also records the umask for the modes of new files.
void guardOutputsAgainstSignals();
// The signal mask and dispositions a child program should start with.
void resetSignalsForChild(posix_spawnattr_t& attributes);
