#include "batch/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

Progress::Progress(bool show, int64_t totalFrames, int fileCount) : total(totalFrames), files(fileCount)
{
    if (show && isatty(STDERR_FILENO))
        drawer = std::thread(&Progress::run, this);
}

Progress::~Progress()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    if (drawer.joinable())
        drawer.join();
    clear();
}

void Progress::print(std::FILE* stream, const std::string& line)
{
    std::lock_guard<std::mutex> hold(lock);
    clear();
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
}

// Half a second before the first bar, then a new one ten times a second.
void Progress::run()
{
    std::unique_lock<std::mutex> hold(lock);
    if (wake.wait_for(hold, 500ms, [this] { return stopping; }))
        return;
    while (!stopping) {
        draw();
        wake.wait_for(hold, 100ms, [this] { return stopping; });
    }
}

void Progress::draw()
{
    constexpr int width = 30;
    const int64_t done = framesDone.load(std::memory_order_relaxed);
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total)
                                   : static_cast<double>(filesDone.load()) / files;
    const int filled = static_cast<int>(share * width + 0.5);
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    std::fprintf(stderr, "\r\033[K[%s] %3d%%  %d of %d files", bar, static_cast<int>(share * 100.0),
                 filesDone.load(std::memory_order_relaxed), files);
    std::fflush(stderr);
    drawn = true;
}

void Progress::clear()
{
    if (!drawn)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn = false;
}
