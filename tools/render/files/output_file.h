// Files the tool writes, made whole or not at all. A regular file (or a name
// where nothing is yet) is written to a temporary file beside it, so that it
// lands on the same file system, and put in its place only once it is
// complete and on disk; a failure, an early exit or a signal leaves whatever
// was there as it was. Where the file system offers one, the temporary file
// has no name until then (O_TMPFILE), so that a run killed outright leaves
// nothing; where it has one, a later run there removes it once its run is
// dead (leftovers.h). A symbolic link to a regular file stays a link: the file
// it names is the one replaced. A file replaced keeps its owner and group where
// the run may give them (as root), and its permission bits.
//
// Refused, in one line, before anything is written: a file the user may not
// write (its permission bits say so: root may), and a file with other hard
// links, which replacing it would part from it and writing into it would
// change behind their names.
//
// What is not a regular file is never replaced: a character device, a fifo or a
// terminal (standard output, "-", among them) is written into straight, as a
// stream; a directory, a socket, a block device or a link to nothing is refused.
#pragma once

#include <functional>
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
    // cannot or may not. With keepExisting, a file there is never replaced: it
    // is refused now, and the output is not put in place should one appear
    // meanwhile. byName: the temporary file has a name (temporaryPath), for a
    // program that writes it itself.
    explicit OutputFile(std::string destination, bool keepExisting = false, bool byName = false);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Open for reading and writing (the temporary file), or for writing (straight).
    int fd() const { return descriptor; }
    const std::string& destination() const { return target; }
    // The temporary file's name, for a writer of its own (byName), which
    // writes it while this keeps it open.
    const std::string& temporaryPath() const { return temporary; }
    // Whether the destination is written into straight (no temporary file).
    bool straight() const { return renamedOnto.empty(); }
    // A file replaced in place: flushes it to disk, gives it the owner, group
    // and permission bits of the file it replaces (no set-user-ID, set-group-ID
    // or sticky bit) or, for a new one, 0666 less the umask, and puts it in
    // place. Written straight: flushes and closes what the tool opened. Throws
    // a Failure naming the destination when any of it fails.
    void commit();
    // A writer that writes the temporary file anew (libFLAC, its metadata
    // grown): writer(fd, fresh) writes the file open as fd, or into the fresh
    // temporary file beside it that fresh() makes, and returns the descriptor
    // that holds it then; this keeps that one. Throws what the writer throws.
    void rewrite(const std::function<int(int fd, const std::function<int()>& fresh)>& writer);

private:
    void openStraight();
    void createTemporary(const std::string& replaced, bool byName);
    int makeTemporary(bool byName, std::string& name) const;
    void keepOwnerAndMode();
    void putInPlace();
    void linkInPlace();
    void closeDescriptor();

    std::string target;
    std::string renamedOnto;  // the regular file replaced (target, or the file a link names); empty when straight
    std::string temporary;    // the temporary file's name; empty while it has none
    int descriptor = -1;
    bool ownsDescriptor = true;  // false for standard output
    bool keepExisting = false;
    bool committed = false;
};

// Writes bytes to path whole, through an OutputFile.
void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, bool keepExisting = false);
