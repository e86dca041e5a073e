#include "audio/sndfile_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "messages/failure.h"

namespace {

// The bytes of an input stream kept for seeking back: more than any header
// libsndfile reads before the samples.
constexpr sf_count_t keptHead = sf_count_t{1} << 20;

FileIo& ioOf(void* user)
{
    return *static_cast<FileIo*>(user);
}

void failed(FileIo& io, int number)
{
    if (io.error == 0)
        io.error = number;
}

// Moves count bytes through call (read or write, on a stream; pread or pwrite
// at, on a file) until all are done, the end comes, or it fails; a write that
// moves nothing has run out of room.
template <class Call>
sf_count_t moveFully(FileIo& io, sf_count_t count, int nothingMoved, Call call)
{
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = call(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n == 0 && nothingMoved != 0))
            failed(io, n < 0 ? errno : nothingMoved);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

sf_count_t readFully(FileIo& io, char* buffer, sf_count_t count, sf_count_t at)
{
    return moveFully(io, count, 0, [&](sf_count_t done) {
        const auto size = static_cast<size_t>(count - done);
        return io.stream ? ::read(io.fd, buffer + done, size) : pread(io.fd, buffer + done, size, at + done);
    });
}

sf_count_t writeFully(FileIo& io, const char* buffer, sf_count_t count, sf_count_t at)
{
    return moveFully(io, count, ENOSPC, [&](sf_count_t done) {
        const auto size = static_cast<size_t>(count - done);
        return io.stream ? ::write(io.fd, buffer + done, size) : pwrite(io.fd, buffer + done, size, at + done);
    });
}

// An input stream: reads on from fd, keeping what falls in the head.
sf_count_t readOn(FileIo& io, char* buffer, sf_count_t count)
{
    const sf_count_t n = readFully(io, buffer, count, 0);
    if (io.extent < keptHead)
        io.head.insert(io.head.end(), buffer, buffer + std::min(n, keptHead - io.extent));
    io.extent += n;
    io.position = io.extent;
    return n;
}

// An input stream reads on where libsndfile jumped ahead, over what lies
// between, which the head keeps while it can. A jump beyond what the head
// keeps is libsndfile looking past the samples, for chunks after them or for
// the last page (it comes back for the samples then): were the stream read on
// for it, the samples in between would be lost, so the read finds the end of
// the stream there instead.
sf_count_t streamRead(FileIo& io, char* buffer, sf_count_t count)
{
    if (io.position > io.extent) {
        if (io.position > keptHead)
            return 0;
        std::vector<char> skipped(static_cast<size_t>(io.position - io.extent));
        io.position = io.extent;
        if (readOn(io, skipped.data(), static_cast<sf_count_t>(skipped.size())) < static_cast<sf_count_t>(skipped.size()))
            return 0;  // the stream ended before
    }
    sf_count_t done = 0;
    if (io.position < io.extent) {  // back in the head
        if (io.position >= static_cast<sf_count_t>(io.head.size())) {
            failed(io, ESPIPE);
            return 0;
        }
        done = std::min(count, static_cast<sf_count_t>(io.head.size()) - io.position);
        std::memcpy(buffer, io.head.data() + io.position, static_cast<size_t>(done));
        io.position += done;
    }
    return done + (done < count ? readOn(io, buffer + done, count - done) : 0);
}

// An input stream goes back within its head, and ahead without reading:
// the next read reads on to where it is (see streamRead).
sf_count_t streamSeekTo(FileIo& io, sf_count_t target)
{
    if (target < io.extent && target > static_cast<sf_count_t>(io.head.size()))
        return -1;
    io.position = target;
    return target;
}

// An output stream: the head takes every write until it is sent; then a write
// at the end goes on, and one over what was sent is dropped.
sf_count_t streamWrite(FileIo& io, const char* buffer, sf_count_t count)
{
    const sf_count_t at = io.position;
    io.position += count;
    io.extent = std::max(io.extent, io.position);
    if (!io.sending) {
        if (static_cast<sf_count_t>(io.head.size()) < io.position)
            io.head.resize(static_cast<size_t>(io.position));
        std::memcpy(io.head.data() + at, buffer, static_cast<size_t>(count));
        return count;
    }
    const sf_count_t overlap = std::clamp<sf_count_t>(io.sent - at, 0, count);
    if (at > io.sent) {
        failed(io, ESPIPE);
        return 0;
    }
    const sf_count_t n = writeFully(io, buffer + overlap, count - overlap, 0);
    io.sent += n;
    return overlap + n;
}

sf_count_t ioLength(void* user)
{
    FileIo& io = ioOf(user);
    if (io.unbounded || (io.stream && !io.writing))
        return SF_COUNT_MAX;
    if (io.stream)
        return io.extent + io.promised;
    struct stat status;
    return fstat(io.fd, &status) == 0 ? status.st_size - io.base : -1;
}

sf_count_t ioSeek(sf_count_t offset, int whence, void* user)
{
    FileIo& io = ioOf(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target += io.position;
    else if (whence == SEEK_END)
        target += ioLength(user);
    if (target < 0)
        return -1;
    if (io.stream && !io.writing)
        return streamSeekTo(io, target);
    io.position = target;
    return target;
}

sf_count_t ioRead(void* buffer, sf_count_t count, void* user)
{
    FileIo& io = ioOf(user);
    if (io.stream)
        return streamRead(io, static_cast<char*>(buffer), count);
    const sf_count_t n = readFully(io, static_cast<char*>(buffer), count, io.base + io.position);
    io.position += n;
    return n;
}

sf_count_t ioWrite(const void* buffer, sf_count_t count, void* user)
{
    FileIo& io = ioOf(user);
    if (io.stream)
        return streamWrite(io, static_cast<const char*>(buffer), count);
    const sf_count_t n = writeFully(io, static_cast<const char*>(buffer), count, io.base + io.position);
    io.position += n;
    return n;
}

sf_count_t ioTell(void* user)
{
    return ioOf(user).position;
}

SF_VIRTUAL_IO fileIo = {ioLength, ioSeek, ioRead, ioWrite, ioTell};

std::mutex openLock;

}  // namespace

bool seekable(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return lseek(fd, 0, SEEK_CUR) >= 0 && flags >= 0 && (flags & O_APPEND) == 0;
}

SNDFILE* openAudio(FileIo& io, int mode, SF_INFO& info, std::string& reason)
{
    const std::lock_guard<std::mutex> hold(openLock);
    SNDFILE* file = sf_open_virtual(&fileIo, mode, &info, &io);
    if (file == nullptr)
        reason = io.error != 0 ? systemReason(io.error) : sf_strerror(nullptr);
    return file;
}

std::string reasonOf(const FileIo& io, SNDFILE* file)
{
    return io.error != 0 ? systemReason(io.error) : sf_strerror(file);
}

bool sendHead(FileIo& io)
{
    if (io.sending)
        return io.error == 0;
    io.sending = true;
    io.sent = writeFully(io, io.head.data(), static_cast<sf_count_t>(io.head.size()), 0);
    io.head.clear();
    io.head.shrink_to_fit();
    return io.error == 0;
}

size_t readAhead(FileIo& io, size_t bytes)
{
    std::vector<char> chunk(65536);
    while (io.head.size() < bytes && io.extent < keptHead) {
        const auto wanted = std::min<sf_count_t>(static_cast<sf_count_t>(bytes - io.head.size()), 65536);
        if (readOn(io, chunk.data(), wanted) < wanted)
            break;
    }
    io.position = 0;
    return io.head.size();
}
