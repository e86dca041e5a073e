#include "realtime/scenarios.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "realtime/probe_calls.h"

namespace {

constexpr int cutoff = 0;
constexpr int q = 1;

// Normalised values the points step through: inside the range, its ends, and
// beyond them (which the plug-in clamps), so that nearly every point is a change.
constexpr double pointValues[] = {0.0, 0.13, 0.5, 0.87, 1.0, -0.25, 1.25, 0.5663233347786729, 0.31, 0.999};
constexpr int pointValueCount = sizeof pointValues / sizeof pointValues[0];

double valueAt(int step) { return pointValues[step % pointValueCount]; }

// A signal to filter: a mix of two tones, loud enough to keep the filter busy.
std::vector<float> music(int samples)
{
    std::vector<float> signal(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        signal[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 * std::sin(0.031 * i) + 0.25 * std::sin(0.47 * i + 1.0));
    return signal;
}

// The buffers and points of blocks of up to maxBlock samples.
struct Blocks {
    std::vector<float> input;
    std::vector<float> output;
    std::vector<ParamPoint> points;

    explicit Blocks(int maxBlock) : input(music(maxBlock)), output(static_cast<std::size_t>(maxBlock)) {}

    // A block of samples frames with the points given so far.
    AudioBlock block(int samples) { return {input.data(), output.data(), samples, points}; }

    // Both parameters moved at the block's first, middle and last sample.
    void automateBoth(int samples, int step)
    {
        points.clear();
        for (int parameter : {cutoff, q}) {
            int previous = -1;
            for (int offset : {0, samples / 2, samples - 1}) {
                if (offset <= previous)
                    continue;
                points.push_back({parameter, offset, valueAt(step + offset + 3 * parameter)});
                previous = offset;
            }
        }
    }
};

void automationAtEveryBlockSize(RealtimePlugin& plugin)
{
    constexpr int sizes[] = {1, 2, 3, 7, 16, 64, 100, 511, 512, 1024, 4095, 4096};
    Blocks blocks(4096);
    plugin.activate(48000.0, 4096);
    int step = 0;
    for (int size : sizes) {
        for (int i = 0; i < 8; ++i, ++step) {
            blocks.automateBoth(size, step);
            plugin.process(blocks.block(size));
        }
    }
    plugin.deactivate();
}

// The state thread's stop: a signal handler that spins until the audio side
// lets it go on. One state thread at a time: the handler knows it by a global.
namespace stopping {

constexpr int running = 0, stopped = 1, released = 2;
std::atomic<int> stage{running};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may touch only lock-free atomics");

// The audio thread called a function that waits, inside the probe's window.
bool audioThreadWaits()
{
    return probeCallsOf(probeCall("sched_yield")) + probeCallsOf(probeCall("nanosleep")) > 0;
}

void stop(int)
{
    stage.store(stopped);
    while (stage.load() == stopped && !audioThreadWaits()) {
    }
    stage.store(running);
}

// False when the stage does not come within seconds: a signal that never
// arrived must fail the scenario, not hang it.
bool waitFor(int wanted)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stage.load() != wanted) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace stopping

}  // namespace

struct StateThread::Shared {
    RealtimePlugin& plugin;
    std::vector<unsigned char> states[2];
    std::atomic<bool> done{false};
    std::atomic<long> restored{0};
    struct sigaction previous {};
    std::thread thread;
};

StateThread::StateThread(RealtimePlugin& plugin, std::vector<unsigned char> first, std::vector<unsigned char> second)
    : shared(new Shared{plugin, {std::move(first), std::move(second)}})
{
    struct sigaction stop {};
    stop.sa_handler = stopping::stop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGUSR1, &stop, &shared->previous);
    Shared& s = *shared;
    s.thread = std::thread([&s] {
        for (long i = 0; !s.done.load(std::memory_order_relaxed); ++i) {
            s.plugin.restoreState(s.states[i % 2]);
            s.plugin.saveState();
            s.restored.fetch_add(1, std::memory_order_relaxed);
        }
    });
}

StateThread::~StateThread()
{
    shared->done = true;
    shared->thread.join();
    sigaction(SIGUSR1, &shared->previous, nullptr);
}

long StateThread::rounds() const
{
    return shared->restored.load(std::memory_order_relaxed);
}

bool StateThread::stop()
{
    pthread_kill(shared->thread.native_handle(), SIGUSR1);
    if (!stopping::waitFor(stopping::stopped)) {
        ADD_FAILURE() << "the state thread did not stop";
        return false;
    }
    return true;
}

// Released, unless the handler has let it go on already.
bool StateThread::goOn()
{
    int expected = stopping::stopped;
    stopping::stage.compare_exchange_strong(expected, stopping::released);
    if (!stopping::waitFor(stopping::running)) {
        ADD_FAILURE() << "the state thread did not go on";
        return false;
    }
    return true;
}

namespace {

// A state restored and saved again and again on a thread of its own while the
// audio thread runs blocks with automation: first both running freely, then
// with the state thread stopped at a thousand random places, so that intakes
// meet the lock held by the state side and take their changes without it.
void stateFromAnotherThread(RealtimePlugin& plugin)
{
    Blocks blocks(16);
    plugin.activate(48000.0, 16);
    blocks.points = {{cutoff, 0, 0.1}, {q, 0, 0.9}};
    plugin.process(blocks.block(16));
    std::vector<unsigned char> low = plugin.saveState();
    blocks.points = {{cutoff, 0, 0.9}, {q, 0, 0.1}};
    plugin.process(blocks.block(16));
    std::vector<unsigned char> high = plugin.saveState();
    blocks.points.reserve(6);  // automateBoth then allocates nothing

    {
        StateThread state(plugin, std::move(low), std::move(high));
        // The two sides overlap for as long as it takes each to do its share.
        while (state.rounds() == 0)
            std::this_thread::yield();
        int step = 0;
        for (; step < 20000 || state.rounds() < 20000; ++step) {
            blocks.automateBoth(16, step);
            plugin.process(blocks.block(16));
        }
        for (int stop = 0; stop < 1000; ++stop) {
            const bool wentOn = state.stopWhile([&] {
                for (int i = 0; i < 2; ++i, ++step) {
                    blocks.automateBoth(16, step);
                    plugin.process(blocks.block(16));
                }
            });
            if (!wentOn)
                break;
        }
    }
    plugin.deactivate();
}

// Every sample rate hosts run at, with blocks of one sample, a usual size and
// the largest; a block with automation right after each activation.
void activationAtEverySampleRate(RealtimePlugin& plugin)
{
    constexpr double rates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
    constexpr int maxBlocks[] = {1, 64, 4096};
    Blocks blocks(4096);
    int step = 0;
    for (double rate : rates) {
        for (int maxBlock : maxBlocks) {
            plugin.activate(rate, maxBlock);
            for (int i = 0; i < 3; ++i, ++step) {
                blocks.automateBoth(maxBlock, step);
                plugin.process(blocks.block(maxBlock));
            }
            plugin.deactivate();
        }
    }
}

// Silent input, blocks of no samples that carry only parameter changes (a
// host's flush), and blocks of no samples and no changes.
void silenceAndEmptyBlocks(RealtimePlugin& plugin)
{
    Blocks blocks(512);
    std::fill(blocks.input.begin(), blocks.input.end(), 0.0f);
    plugin.activate(48000.0, 512);
    for (int i = 0; i < 16; ++i) {
        blocks.automateBoth(512, i);
        plugin.process(blocks.block(512));
        blocks.points = {{cutoff, 0, valueAt(i + 1)}, {q, 0, valueAt(i + 2)}};
        plugin.process(blocks.block(0));
        blocks.points.clear();
        plugin.process(blocks.block(0));
        plugin.process(blocks.block(512));
    }
    plugin.deactivate();
}

// Input that is not music: NaNs, infinities, denormal numbers of both signs
// and the smallest normal ones, alone and mixed into a signal; then points of
// NaN and infinite values.
void unusualNumbers(RealtimePlugin& plugin)
{
    using limits = std::numeric_limits<float>;
    const float patterns[][4] = {
        {limits::quiet_NaN(), limits::quiet_NaN(), limits::quiet_NaN(), limits::quiet_NaN()},
        {limits::signaling_NaN(), 0.5f, -limits::quiet_NaN(), -0.5f},
        {limits::infinity(), -limits::infinity(), limits::infinity(), 0.0f},
        {limits::denorm_min(), -limits::denorm_min(), limits::min() / 2.0f, -limits::min() / 3.0f},
        {limits::min(), -limits::min(), limits::denorm_min(), 1e-30f},
    };
    Blocks blocks(256);
    for (const auto& pattern : patterns) {
        plugin.activate(48000.0, 256);
        for (std::size_t i = 0; i < blocks.input.size(); ++i)
            blocks.input[i] = pattern[i % 4];
        for (int i = 0; i < 8; ++i) {
            blocks.automateBoth(256, i);
            plugin.process(blocks.block(256));
        }
        plugin.deactivate();
    }
    const double unusualPoints[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
    blocks.input = music(256);
    plugin.activate(48000.0, 256);
    for (double value : unusualPoints) {
        blocks.points = {{cutoff, 0, value}, {q, 0, value}, {cutoff, 100, value}, {q, 255, value}};
        plugin.process(blocks.block(256));
    }
    plugin.deactivate();
}

constexpr Scenario scenarios[] = {
    {"AutomationAtEveryBlockSize", automationAtEveryBlockSize},
    {"StateFromAnotherThread", stateFromAnotherThread},
    {"ActivationAtEverySampleRate", activationAtEverySampleRate},
    {"SilenceAndEmptyBlocks", silenceAndEmptyBlocks},
    {"UnusualNumbers", unusualNumbers},
};

}  // namespace

std::span<const Scenario> commonScenarios() { return scenarios; }
