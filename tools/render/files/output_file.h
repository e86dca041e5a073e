// Files the tool writes, made whole or not at all. A regular file (or a name
// where nothing is yet) is written to a temporary file beside it, so that the
// rename stays on one file system, and renamed onto it only once it is complete
// and on disk; a failure, an early exit or an interrupting signal removes the
// temporary file and leaves whatever was there as it was. A symbolic link to a
// regular file stays a link: the file it names is the one replaced.
//
// What is not a regular file is never replaced: a character device, a fifo or a
// terminal (standard output, "-", among them) is written into straight, as a
// stream; a directory, a socket, a block device or a link to nothing is refused.
#pragma once

#include <string>
#include <vector>

// The name the user gave for standard output, and how messages name it.
inline constexpr const char* standardStream = "-";
inline constexpr const char* standardOutputName = "standard output";

// Throws a Failure naming destination when nothing may be written there (see
// above), so that a command can refuse it before doing any work.
void checkDestination(const std::string& destination);

// Whether what is written to destination goes as a stream, never seeking: a
// device, a fifo, or standard output that is not a file.
bool streamsTo(const std::string& destination);

class OutputFile {
public:
    // Creates the temporary file beside destination, or opens the device, fifo
    // or standard output it names; throws a Failure naming destination when it
    // cannot. With keepExisting, a file there is never replaced: it is refused
    // now, and the rename fails should one appear meanwhile.
    explicit OutputFile(std::string destination, bool keepExisting = false);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return descriptor; }
    const std::string& destination() const { return target; }
    // The name to write through for a writer of its own (see closeForOtherWriter):
    // the temporary file, or the destination itself when it is written straight.
    const std::string& temporaryPath() const { return temporary.empty() ? target : temporary; }
    // Whether the destination is written into straight (no temporary file).
    bool straight() const { return temporary.empty(); }
    // A file replaced in place: flushes it to disk, gives it the permission bits
    // of the file it replaces (no set-user-ID, set-group-ID or sticky bit: the
    // new file may have another owner) or, for a new one, 0666 less the umask,
    // closes it and renames it onto the destination. Written straight: flushes
    // and closes what the tool opened. Throws a Failure naming the destination
    // when any of it fails.
    void commit();
    // Closes the file without renaming it, for a writer (such as a plotting
    // program) that writes the temporary path itself; commit then renames.
    void closeForOtherWriter();

private:
    void openStraight();
    void createTemporary(const std::string& replaced);

    std::string target;
    std::string renamedOnto;  // the regular file replaced (target, or the file a link names)
    std::string temporary;    // empty when written straight
    int descriptor = -1;
    bool ownsDescriptor = true;  // false for standard output
    bool keepExisting = false;
    bool committed = false;
};

// Writes bytes to path whole, through an OutputFile.
void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
