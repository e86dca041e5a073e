#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "files/signal_cleanup.h"
#include "messages/failure.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { missing, regular, straight, refused };

struct Found {
    Kind kind;
    const char* refusal = nullptr;  // why, when refused
};

// What is at path now, as a destination (links followed).
Found destinationAt(const std::string& path)
{
    if (path == standardStream)
        return {Kind::straight};
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT && lstat(path.c_str(), &status) == 0)
            return {Kind::refused, "is a symbolic link to nothing; give a file's name"};
        return {Kind::missing};  // or unreachable: creating the temporary file tells why
    }
    if (S_ISREG(status.st_mode))
        return {Kind::regular};
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))
        return {Kind::straight};
    if (S_ISDIR(status.st_mode))
        return {Kind::refused, "is a directory; give a file's name (or --out-dir for a directory)"};
    if (S_ISBLK(status.st_mode))
        return {Kind::refused, "is a block device, which the tool does not write"};
    return {Kind::refused, "is a socket, which the tool does not write"};
}

}  // namespace

void checkDestination(const std::string& destination)
{
    const Found found = destinationAt(destination);
    if (found.kind == Kind::refused)
        throw Failure(destination, found.refusal);
}

bool streamsTo(const std::string& destination)
{
    if (destination == standardStream) {
        struct stat status;
        return fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode) ||
               (fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) != 0;
    }
    return destinationAt(destination).kind == Kind::straight;
}

OutputFile::OutputFile(std::string destination, bool keep) : target(std::move(destination)), keepExisting(keep)
{
    const Found found = destinationAt(target);
    if (keepExisting && found.kind == Kind::regular)
        throw Failure(target, "exists, and --no-clobber keeps it");
    switch (found.kind) {
    case Kind::refused: throw Failure(target, found.refusal);
    case Kind::straight: openStraight(); return;
    case Kind::regular: createTemporary(fs::canonical(target).string()); return;
    case Kind::missing: createTemporary(target); return;
    }
}

void OutputFile::openStraight()
{
    if (target == standardStream) {
        descriptor = STDOUT_FILENO;
        ownsDescriptor = false;
        return;
    }
    // Neither created nor truncated: a device or a fifo is written as it is.
    descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        throw Failure(target, "cannot open: " + systemReason(errno));
}

void OutputFile::createTemporary(const std::string& replaced)
{
    renamedOnto = replaced;
    const fs::path path(replaced);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += path.filename().string();
    hidden += ".XXXXXX";
    std::string name = (dir / hidden).string();
    const auto hold = holdPendingFiles();
    descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0)
        throw Failure(target, "cannot create a file in " + dir.string() + ": " + systemReason(errno));
    temporary = name;
    addPendingFile(temporary);
}

OutputFile::~OutputFile()
{
    if (descriptor >= 0 && ownsDescriptor)
        close(descriptor);
    if (!committed && !straight()) {
        const auto hold = holdPendingFiles();
        unlink(temporary.c_str());
        dropPendingFile(temporary);
    }
}

void OutputFile::closeForOtherWriter()
{
    const int fd = descriptor;
    descriptor = -1;
    if (fd >= 0 && ownsDescriptor && close(fd) != 0)
        throw Failure(target, "cannot write: " + systemReason(errno));
}

void OutputFile::commit()
{
    if (straight()) {
        // A pipe or a terminal cannot be flushed to disk, and need not be.
        if (descriptor >= 0 && fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS)
            throw Failure(target, "cannot write: " + systemReason(errno));
        closeForOtherWriter();
        committed = true;
        return;
    }
    struct stat existing;
    const mode_t mode = stat(renamedOnto.c_str(), &existing) == 0 ? existing.st_mode & 0777 : newFileMode();
    if (descriptor >= 0) {
        if (fsync(descriptor) != 0 || fchmod(descriptor, mode) != 0)
            throw Failure(target, "cannot write: " + systemReason(errno));
        const int closing = close(descriptor);
        descriptor = -1;
        if (closing != 0)
            throw Failure(target, "cannot write: " + systemReason(errno));
    } else if (chmod(temporary.c_str(), mode) != 0) {
        throw Failure(target, "cannot write: " + systemReason(errno));
    }
    // No lock across the rename: replacing a large file frees its blocks, which
    // takes a while, and other files' renames must not wait for it. A signal
    // that comes meanwhile finds the temporary name either still there (and
    // removes it, and the old file stays) or gone (the new file is complete).
    const unsigned flags = keepExisting ? RENAME_NOREPLACE : 0;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, renamedOnto.c_str(), flags) != 0)
        throw Failure(target, errno == EEXIST ? "exists, and --no-clobber keeps it"
                                              : "cannot replace it: " + systemReason(errno));
    committed = true;
    const auto hold = holdPendingFiles();
    dropPendingFile(temporary);
}

void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    OutputFile file(path);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Failure(path, "cannot write: " + systemReason(n < 0 ? errno : ENOSPC));
        done += static_cast<size_t>(n);
    }
    file.commit();
}
