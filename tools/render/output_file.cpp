#include "output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "failure.h"

namespace fs = std::filesystem;

std::string systemReason(int number)
{
    return std::strerror(number);
}

// ---------------------------------------------------------------------------
// The temporary files not yet committed, for the signal thread to remove.

namespace {

std::mutex pendingLock;
std::set<std::string> pending;
mode_t creationMask = 022;

const int cleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t cleanupSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : cleanupSignals)
        sigaddset(&set, number);
    return set;
}

// Waits for one of the signals, removes what is pending and ends the program
// by the signal itself, so that its parent sees how it ended. The lock stays
// held: no file is committed or created after this.
[[noreturn]] void cleanupThread()
{
    const sigset_t set = cleanupSet();
    int caught = SIGTERM;
    sigwait(&set, &caught);
    pendingLock.lock();
    for (const std::string& path : pending)
        unlink(path.c_str());
    signal(caught, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(caught);
    _exit(128 + caught);
}

}  // namespace

void guardOutputsAgainstSignals()
{
    creationMask = umask(0);
    umask(creationMask);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    const sigset_t set = cleanupSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // every thread made later inherits the mask
    std::thread(cleanupThread).detach();
}

void resetSignalsForChild(posix_spawnattr_t& attributes)
{
    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    sigaddset(&reset, SIGPIPE);
    sigaddset(&reset, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// ---------------------------------------------------------------------------
// OutputFile

OutputFile::OutputFile(std::string destination) : target(std::move(destination))
{
    const fs::path path(target);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += path.filename().string();
    hidden += ".XXXXXX";
    std::string name = (dir / hidden).string();
    std::lock_guard<std::mutex> hold(pendingLock);
    descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0)
        throw Failure(target, "cannot create a file in " + dir.string() + ": " + systemReason(errno));
    temporary = name;
    pending.insert(temporary);
}

OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        close(descriptor);
    if (!committed) {
        std::lock_guard<std::mutex> hold(pendingLock);
        unlink(temporary.c_str());
        pending.erase(temporary);
    }
}

void OutputFile::closeForOtherWriter()
{
    if (descriptor >= 0 && close(descriptor) != 0) {
        descriptor = -1;
        throw Failure(target, "cannot write: " + systemReason(errno));
    }
    descriptor = -1;
}

void OutputFile::commit()
{
    struct stat existing;
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0666 & ~creationMask;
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
    std::lock_guard<std::mutex> hold(pendingLock);
    if (rename(temporary.c_str(), target.c_str()) != 0)
        throw Failure(target, "cannot replace it: " + systemReason(errno));
    pending.erase(temporary);
    committed = true;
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

std::vector<unsigned char> readStateFile(const std::string& path)
{
    constexpr size_t limit = size_t{1} << 20;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure(path, "cannot open: " + systemReason(errno));
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int number = errno;
            close(fd);
            throw Failure(path, "cannot read: " + systemReason(number));
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > limit) {
            close(fd);
            throw Failure(path, "too large to be a plug-in state (more than " + std::to_string(limit) + " bytes)");
        }
    }
    close(fd);
    return bytes;
}
