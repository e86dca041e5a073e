#include "files/leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view mark = ".quillmere-render.";
constexpr size_t randomLength = 6;  // as mkostemp's XXXXXX

std::string nameStem(const std::string& path)
{
    const fs::path p(path);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += p.filename().string();
    hidden += mark;
    return (dir / hidden).string();
}

bool isLeftoverName(const std::string& name)
{
    const size_t at = name.rfind(mark);
    return name.size() > 1 && name[0] == '.' && at != std::string::npos && at > 1 &&
           name.size() == at + mark.size() + randomLength;
}

// path still names the file open as fd.
bool namesFile(const std::string& path, int fd)
{
    struct stat named, open;
    return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// A leftover is removed only while this run holds its lock, and only if its
// name still names the file locked: another run that made the file a moment
// ago and has not locked it yet finds its lock taken, or its name gone, and
// makes another.
void removeIfDead(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(path, fd))
        unlink(path.c_str());
    close(fd);
}

}  // namespace

std::string temporaryNameFor(const std::string& path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[randomLength] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        for (unsigned char& r : random)
            r = static_cast<unsigned char>(std::rand());
    }
    std::string name = nameStem(path);
    for (unsigned char r : random)
        name += letters[r % (sizeof letters - 1)];
    return name;
}

int createNamedTemporary(const std::string& path, std::string& name)
{
    for (;;) {
        std::string pattern = nameStem(path) + std::string(randomLength, 'X');
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(pattern, fd)) {
            name = pattern;
            return fd;
        }
        close(fd);  // taken for a dead run's by a run cleaning up: it removes it
    }
}

void lockAsOwn(int fd)
{
    flock(fd, LOCK_EX | LOCK_NB);
}

void removeDeadLeftovers(const std::string& dir)
{
    static std::mutex lock;
    static std::set<std::string> cleaned;
    std::error_code error;
    const std::string place = fs::weakly_canonical(fs::absolute(dir, error), error).string();
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!cleaned.insert(place).second)
            return;
    }
    for (fs::directory_iterator entry(place, error), end; !error && entry != end; entry.increment(error)) {
        if (isLeftoverName(entry->path().filename().string()))
            removeIfDead(entry->path().string());
    }
}
