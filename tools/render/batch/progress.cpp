/*
 * Draws a one-line progress bar on stderr from a thread of its own, while other threads add to the
 * counts and print lines. The counts are atomics read without the lock; the mutex keeps a bar and
 * a printed line from mixing and guards the two flags. Both draw and clear rely on the caller
 * holding it, save for the destructor's last clear, which follows the join.
 */
#include "batch/progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace std::chrono_literals;

Progress::Progress(bool show, int64_t totalFrames, int fileCount) : total(totalFrames), files(fileCount)
{
    if (show && isatty(STDERR_FILENO))
        drawer = std::thread(&Progress::run, this);
}

Progress::~Progress()
{
    {
        // Set under the lock, so that the drawer cannot miss the wake between testing the flag and
        // going to sleep.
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
    // The bar returns with the drawer's next round; the wait there releases the lock, which lets
    // this in.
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

namespace {

// "0:07", "12:30", "1:02:03".
std::string clockOf(double seconds)
{
    // Rounded to the nearest second: 59.6 gives 60, shown as "1:00".
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

// The share done is of the frames where they are known, else of the files; the
// time left is the time taken so far for the share done, for the rest.
void Progress::draw()
{
    constexpr int width = 30;
    const int64_t done = framesDone.load(std::memory_order_relaxed), all = total.load(std::memory_order_relaxed);
    const int filesFinished = filesDone.load(std::memory_order_relaxed);
    double share = all > 0 ? static_cast<double>(done) / static_cast<double>(all)
                           : static_cast<double>(filesFinished) / files;
    // More frames may be done than were counted, which would overrun the bar.
    share = std::clamp(share, 0.0, 1.0);
    const int filled = static_cast<int>(share * width + 0.5);
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::string times = clockOf(elapsed) + " elapsed";
    // 30 s for a share of 0.25 leaves 30 * 0.75 / 0.25 = 90 s, "1:30"; a share of 0 would divide
    // by zero.
    if (share > 0.0 && share < 1.0)
        times += ", about " + clockOf(elapsed * (1.0 - share) / share) + " left";
    std::fprintf(stderr, "\r\033[K[%s] %3d%%  %d of %d files, %s", bar, static_cast<int>(share * 100.0), filesFinished,
                 files, times.c_str());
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
