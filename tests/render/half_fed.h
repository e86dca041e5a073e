// A fifo the tool reads as its input, fed by the test, for what a test does
// while the tool waits for the rest of its input.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

// The first bytes of a file, then, once the test has done what it does while
// the tool waits for more, the rest (or nothing more: the tool reads the end
// of its input). A test that feeds one ignores SIGPIPE.
class HalfFed {
public:
    HalfFed(const std::string& fifo, const std::string& bytes) : path(fifo), content(bytes) {}
    ~HalfFed() { stop(); }

    // Opens the fifo once the tool has (within 20 s), and writes count bytes:
    // when it returns, the tool has read all but what the pipe holds (64 KiB).
    ::testing::AssertionResult first(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (errno != ENXIO || std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure() << "the tool never opened " << path;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return send(0, count) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the tool stopped reading";
    }
    void rest() { send(sent, content.size() - sent); stop(); }
    void stop()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

private:
    bool send(size_t from, size_t count)
    {
        for (size_t done = 0; done < count;) {
            const ssize_t n = write(fd, content.data() + from + done, count - done);
            if (n <= 0)
                return false;  // the tool is gone (SIGPIPE is ignored in the tests)
            done += static_cast<size_t>(n);
        }
        sent = from + count;
        return true;
    }

    std::string path, content;
    int fd = -1;
    size_t sent = 0;
};

