// What the user sees while a batch runs: a progress bar on stderr, drawn only
// when stderr is a terminal and the batch has taken more than half a second,
// with the time it has taken and the time it will take yet, and the closing
// line of each file on stdout, printed clear of the bar.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class Progress {
public:
    // totalFrames: the frames of the files counted ahead (0 for none); files:
    // their count.
    Progress(bool show, int64_t totalFrames, int files);
    ~Progress();  // clears the bar
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void addFrames(int64_t frames) { framesDone.fetch_add(frames, std::memory_order_relaxed); }
    // The frames of a file that could not be counted ahead (a stream), once its
    // header tells them.
    void addTotal(int64_t frames) { total.fetch_add(frames, std::memory_order_relaxed); }
    void fileDone() { filesDone.fetch_add(1, std::memory_order_relaxed); }
    // Prints one line on stdout (a closing line) or stderr (a failure).
    void print(std::FILE* stream, const std::string& line);

private:
    void run();
    void draw();
    void clear();

    std::atomic<int64_t> total;
    const int files;
    const std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    std::atomic<int64_t> framesDone{0};
    std::atomic<int> filesDone{0};
    std::mutex lock;  // the terminal and the fields below
    std::condition_variable wake;
    bool stopping = false;
    bool drawn = false;
    std::thread drawer;
};
