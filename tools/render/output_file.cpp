#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "failure.h"
#include "signal_cleanup.h"

namespace fs = std::filesystem;

OutputFile::OutputFile(std::string destination) : target(std::move(destination))
{
    const fs::path path(target);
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
    if (descriptor >= 0)
        close(descriptor);
    if (!committed) {
        const auto hold = holdPendingFiles();
        unlink(temporary.c_str());
        dropPendingFile(temporary);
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
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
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
    const auto hold = holdPendingFiles();
    if (rename(temporary.c_str(), target.c_str()) != 0)
        throw Failure(target, "cannot replace it: " + systemReason(errno));
    dropPendingFile(temporary);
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
        // A write that returns 0 sets no errno, so it is reported as a full disk instead of being
        // retried forever.
        if (n <= 0)
            throw Failure(path, "cannot write: " + systemReason(n < 0 ? errno : ENOSPC));
        // write may take less than asked: 4096 of 10000 bytes leaves 5904 for the next round.
        done += static_cast<size_t>(n);
    }
    file.commit();
}
