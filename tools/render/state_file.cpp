/*
 * Reads a whole state file into memory in chunks, up to stateFileLimit bytes, and throws a Failure
 * naming the path when it can't.
 */
#include "state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"

namespace {

// The descriptor closed on every way out.
struct OpenFile {
    int fd;
    ~OpenFile() { close(fd); }
};

}  // namespace

std::vector<unsigned char> readStateFile(const std::string& path)
{
    const OpenFile file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        throw Failure(path, "cannot open: " + systemReason(errno));
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t n = read(file.fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure(path, "cannot read: " + systemReason(errno));
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Checked after each chunk, so an endless input stops at most one chunk past the limit.
        if (bytes.size() > stateFileLimit)
            throw Failure(path, "too large to be a plug-in state (more than " + std::to_string(stateFileLimit) +
                                    " bytes)");
    }
}
