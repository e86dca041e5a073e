// Files the tool writes, made whole or not at all: each is written to a
// temporary file beside its destination (so that the rename stays on one file
// system) and renamed onto it only once it is complete and on disk. A failure,
// an early exit or an interrupting signal removes the temporary file and leaves
// whatever was at the destination as it was.
#pragma once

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
    // Flushes to disk, gives the file the mode of the file it replaces (or, for a
    // new one, 0666 less the umask), closes it and renames it onto the
    // destination.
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
