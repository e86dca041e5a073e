#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "files/leftovers.h"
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

// A regular file that is not to be replaced: one its user may not write (as
// sox and ffmpeg refuse it: root may), and one with other hard links. Replacing
// the latter would part it from its other names, and writing into it would
// change the file behind them (a snapshot's, a backup's), which the user may
// not have in mind: the user chooses, by another name or by removing it first.
void refuseKept(const std::string& target, const std::string& replaced)
{
    if (faccessat(AT_FDCWD, replaced.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        throw Failure(target, "is write-protected (" + systemReason(errno) + "); make it writable, or give another name");
    struct stat status;
    if (stat(replaced.c_str(), &status) == 0 && status.st_nlink > 1)
        throw Failure(target, "has other names (hard links), which replacing it would part from it and writing into it "
                              "would change; give another name, or remove it first");
}

std::string directoryOf(const std::string& path)
{
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Removes a temporary file this run named, and forgets it for the signal handler.
void removeTemporary(const std::string& name)
{
    const auto hold = holdPendingFiles();
    unlink(name.c_str());
    dropPendingFile(name);
}

// The name by which the system reaches an open file, for linking one that has none.
std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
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

OutputFile::OutputFile(std::string destination, bool keep, bool byName) : target(std::move(destination)), keepExisting(keep)
{
    const Found found = destinationAt(target);
    if (keepExisting && found.kind == Kind::regular)
        throw Failure(target, "exists, and --no-clobber keeps it");
    switch (found.kind) {
    case Kind::refused: throw Failure(target, found.refusal);
    case Kind::straight: openStraight(); return;
    case Kind::regular: {
        const std::string replaced = fs::canonical(target).string();
        refuseKept(target, replaced);
        createTemporary(replaced, byName);
        return;
    }
    case Kind::missing: createTemporary(target, byName); return;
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

// Unnamed where the file system offers it (Linux 3.11 and later, on most local
// file systems), else named and locked; the dead runs' leftovers there go first.
void OutputFile::createTemporary(const std::string& replaced, bool byName)
{
    renamedOnto = replaced;
    removeDeadLeftovers(directoryOf(replaced));
    descriptor = makeTemporary(byName, temporary);
}

// A temporary file beside renamedOnto: without a name (name left empty), or
// with one, registered for removal on a signal.
int OutputFile::makeTemporary(bool byName, std::string& name) const
{
    const std::string dir = directoryOf(renamedOnto);
    if (!byName) {
        const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            lockAsOwn(fd);
            return fd;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw Failure(target, "cannot create a file in " + dir + ": " + systemReason(errno));
    }
    const auto hold = holdPendingFiles();
    const int fd = createNamedTemporary(renamedOnto, name);
    if (fd < 0)
        throw Failure(target, "cannot create a file in " + dir + ": " + systemReason(errno));
    addPendingFile(name);
    return fd;
}

void OutputFile::rewrite(const std::function<int(int fd, const std::function<int()>& fresh)>& writer)
{
    int made = -1;
    std::string madeName;
    const auto discard = [&](int fd, const std::string& name) {
        close(fd);
        if (!name.empty())
            removeTemporary(name);
    };
    int holding;
    try {
        holding = writer(descriptor, [&] { return made = makeTemporary(!temporary.empty(), madeName); });
    } catch (...) {
        if (made >= 0)
            discard(made, madeName);
        throw;
    }
    if (holding == descriptor) {
        if (made >= 0)
            discard(made, madeName);
        return;
    }
    discard(descriptor, temporary);
    descriptor = made;
    temporary = madeName;
}

OutputFile::~OutputFile()
{
    if (descriptor >= 0 && ownsDescriptor)
        close(descriptor);
    if (!committed && !temporary.empty())
        removeTemporary(temporary);
}

void OutputFile::closeDescriptor()
{
    const int fd = descriptor;
    descriptor = -1;
    if (fd >= 0 && ownsDescriptor && close(fd) != 0)
        throw Failure(target, "cannot write: " + systemReason(errno));
}

// The owner and group of the file replaced, where this run may give them (root
// may; a user may give a group of their own), then its permission bits: only
// those, so that a file given another owner is never a set-ID one.
void OutputFile::keepOwnerAndMode()
{
    struct stat existing, made;
    const bool replacing = stat(renamedOnto.c_str(), &existing) == 0;
    if (replacing && fstat(descriptor, &made) == 0 && (existing.st_uid != made.st_uid || existing.st_gid != made.st_gid) &&
        fchown(descriptor, existing.st_uid, existing.st_gid) != 0)
        (void)fchown(descriptor, static_cast<uid_t>(-1), existing.st_gid);
    if (fchmod(descriptor, replacing ? existing.st_mode & 0777 : newFileMode()) != 0)
        throw Failure(target, "cannot write: " + systemReason(errno));
}

// A temporary file without a name: with --no-clobber linked in place, which
// fails should a file be there by now; else linked under a temporary name
// and renamed onto the file it replaces. Through /proc, which any process may
// use, or, without /proc, by the descriptor itself, which needs root.
void OutputFile::linkInPlace()
{
    const auto link = [&](const std::string& name) {
        return linkat(AT_FDCWD, procPath(descriptor).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
               (errno == ENOENT && linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0);
    };
    if (keepExisting) {
        if (!link(renamedOnto))
            throw Failure(target, errno == EEXIST ? "exists, and --no-clobber keeps it"
                                                  : "cannot put it in place: " + systemReason(errno));
        return;
    }
    {
        const auto hold = holdPendingFiles();
        std::string name = temporaryNameFor(renamedOnto);
        while (!link(name)) {
            if (errno != EEXIST)
                throw Failure(target, "cannot put it in place: " + systemReason(errno));
            name = temporaryNameFor(renamedOnto);
        }
        temporary = name;
        addPendingFile(temporary);
    }
    putInPlace();
}

// No lock across the rename: replacing a large file frees its blocks, which
// takes a while, and other files' renames must not wait for it. A signal that
// comes meanwhile finds the temporary name either still there (and removes it,
// and the old file stays) or gone (the new file is complete).
void OutputFile::putInPlace()
{
    const unsigned flags = keepExisting ? RENAME_NOREPLACE : 0;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, renamedOnto.c_str(), flags) != 0)
        throw Failure(target, errno == EEXIST ? "exists, and --no-clobber keeps it"
                                              : "cannot replace it: " + systemReason(errno));
    committed = true;
    const auto hold = holdPendingFiles();
    dropPendingFile(temporary);
}

void OutputFile::commit()
{
    if (straight()) {
        // A pipe or a terminal cannot be flushed to disk, and need not be.
        if (descriptor >= 0 && fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS)
            throw Failure(target, "cannot write: " + systemReason(errno));
        closeDescriptor();
        committed = true;
        return;
    }
    if (fsync(descriptor) != 0)
        throw Failure(target, "cannot write: " + systemReason(errno));
    keepOwnerAndMode();
    // The descriptor stays open until the file is in place: it holds the lock
    // that tells a named one from a dead run's.
    if (temporary.empty())
        linkInPlace();
    else
        putInPlace();
    committed = true;
    closeDescriptor();
}

void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, bool keepExisting)
{
    OutputFile file(path, keepExisting);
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
