// What the user sees while a batch runs: a progress bar on stderr, drawn only
// when stderr is a terminal and the batch has taken more than half a second, and
// the closing line of each file on stdout, printed clear of the bar.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class Progress {
public:
    // totalFrames: the frames of all files (0 when unknown); files: their count.
    Progress(bool show, int64_t totalFrames, int files);
    ~Progress();  // clears the bar
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void addFrames(int64_t frames) { framesDone.fetch_add(frames, std::memory_order_relaxed); }
    void fileDone() { filesDone.fetch_add(1, std::memory_order_relaxed); }
    // Prints one line on stdout (a closing line) or stderr (a failure).
    void print(std::FILE* stream, const std::string& line);

private:
    void run();
    void draw();
    void clear();

    const int64_t total;
    const int files;
    std::atomic<int64_t> framesDone{0};
    std::atomic<int> filesDone{0};
    std::mutex lock;  // the terminal and the fields below
    std::condition_variable wake;
    bool stopping = false;
    bool drawn = false;
    std::thread drawer;
};
