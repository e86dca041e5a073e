#include "files/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "files/output_file.h"
#include "messages/failure.h"

namespace fs = std::filesystem;

namespace {

// Whether a and b are one file that is there, by whatever names: links, dots,
// another directory's view of it. std::filesystem::equivalent tells for
// regular files and directories, and says nothing of two of the other kinds (a
// fifo, a device). Two fifos are compared by their device and inode numbers, so
// that a fifo is never both read and written: the run would wait on it for
// ever. A device written is not replaced, and a name where nothing is is no
// file.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (fs::equivalent(a, b, error))
        return true;
    if (error != std::errc::not_supported)
        return false;
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && S_ISFIFO(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The name a read is compared by: standard input by /dev/stdin, which is
// whatever it reads (a file redirected into it, say).
std::string readName(const std::string& read)
{
    return read == standardStream ? "/dev/stdin" : read;
}

std::string canonicalPath(const std::string& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : resolved.string();
}

}  // namespace

void refuseReplacing(const std::string& output, const std::vector<std::string>& reads,
                     const std::vector<OtherOutput>& others)
{
    for (const std::string& read : reads) {
        if (sameFile(output, readName(read)))
            throw Failure(output, "is an input, and would be lost; write the output elsewhere");
    }
    const std::string place = canonicalPath(output);
    for (const OtherOutput& other : others) {
        if (canonicalPath(other.path) == place)
            throw Failure(output, other.clash);
    }
}
