// What the real-time test puts a plug-in through, whatever its format: the
// scenarios, written against RealtimePlugin, and the formats that run them.
//
// A format takes part with a driver: a RealtimePlugin of its own that makes
// the format's calls (vst3_driver.cpp is one), opening a ProbeWindow around
// its audio call (VST3's process, CLAP's process, LV2's run) and around
// nothing else. Adding a format:
//   1. write <format>_driver.cpp with a RealtimePlugin for it and a function
//      that opens one on the built module (ADD_FAILURE and null when it
//      cannot);
//   2. give it a function that makes its RealtimeFormat: the name, the
//      module's path, that function, and any scenarios only that format has
//      (as vst3Format does);
//   3. give realtime_test.cpp's table of formats a row: that RealtimeFormat
//      and the file the build writes the module's imports into (the
//      qm_module_imports call in CMakeLists.txt);
//   4. interpose in interposed.cpp any C library function the module imports
//      that the probe does not yet (the test names them).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

// A normalised value (0 to 1, the plug-in's whole range) for one of the
// plug-in's parameters at a sample of a block. Parameters are counted in the
// plug-in's own order: 0 is Cutoff, 1 is Q.
struct ParamPoint {
    int parameter;
    int offset;
    double normalized;
};

struct AudioBlock {
    const float* input;  // samples frames, one mono channel
    float* output;
    int samples;
    std::span<const ParamPoint> points;  // in offset order within each parameter
};

class RealtimePlugin {
public:
    virtual ~RealtimePlugin() = default;
    // Main thread, inactive: set up for mono blocks of up to maxBlock samples at
    // sampleRate, activate and start processing.
    virtual void activate(double sampleRate, int maxBlock) = 0;
    // Main thread, active: stop processing and deactivate.
    virtual void deactivate() = 0;
    // Audio thread, active: one block, the points delivered with it as the
    // format delivers parameter changes. Only the format's audio call runs
    // inside the probe's window.
    virtual void process(const AudioBlock& block) = 0;
    // The plug-in's state as it saves it, and a saved state restored into it:
    // from any thread, also while process runs on the audio thread.
    virtual std::vector<unsigned char> saveState() = 0;
    virtual void restoreState(const std::vector<unsigned char>& state) = 0;
    // Main thread, inactive: a call the driver knows reaches the C library's
    // heap from inside the module, made inside the probe's window, so the test
    // knows the probe sees the module's calls at all.
    virtual void callThatAllocates() = 0;
};

// A thread of the host's that restores two states in turn, saving after each,
// for as long as it lives: the state side of the lock, in a loop. stopWhile
// stops it by a signal wherever it happens to be, makes the audio thread's
// calls, and lets it go on. It is as often stopped inside a state call's
// locked section as that section's share of its loop, and then every attempt
// the audio side makes meanwhile finds the lock held, as it would while a
// host's saving thread is descheduled there.
//
// A stop ends early when the audio thread is seen waiting inside the probe's
// window (a call of sched_yield or nanosleep): a plug-in that waited for the
// lock the stopped thread holds would wait forever, and so fails on the call
// instead of hanging the test.
class StateThread {
public:
    StateThread(RealtimePlugin& plugin, std::vector<unsigned char> first, std::vector<unsigned char> second);
    ~StateThread();
    StateThread(const StateThread&) = delete;
    StateThread& operator=(const StateThread&) = delete;

    // Restores done so far.
    long rounds() const;

    // The calls run while the thread is stopped; they must not allocate, as
    // the thread may be stopped inside the C library's heap. False, with a
    // failure, when the thread does not stop or go on within seconds.
    template <class Calls>
    bool stopWhile(Calls audioCalls)
    {
        if (!stop())
            return false;
        audioCalls();
        return goOn();
    }

private:
    bool stop();
    bool goOn();

    struct Shared;
    std::unique_ptr<Shared> shared;
};

struct Scenario {
    const char* name;
    void (*run)(RealtimePlugin& plugin);
};

// The scenarios every format runs: automation of both parameters at block
// sizes 1 to 4096, a state restored from another thread during processing,
// activation and deactivation at every sample rate, silence and empty blocks,
// and input of NaNs, infinities and denormal numbers.
std::span<const Scenario> commonScenarios();

struct RealtimeFormat {
    const char* name;
    // The module file, and one instance of its plug-in opened from it.
    const char* (*modulePath)();
    std::unique_ptr<RealtimePlugin> (*open)();
    std::span<const Scenario> ownScenarios;
};

// A format as a test that takes it for a parameter prints it: by its name.
inline void PrintTo(const RealtimeFormat& format, std::ostream* out) { *out << format.name; }

// A driver's plug-in, made and opened (Plugin::open(error)) on the module at
// path; null, with a failure naming the module and the reason, when it cannot
// be.
template <class Plugin>
std::unique_ptr<RealtimePlugin> openDriver(const char* path)
{
    auto plugin = std::make_unique<Plugin>();
    std::string error;
    if (!plugin->open(error)) {
        ADD_FAILURE() << path << ": " << error;
        return nullptr;
    }
    return plugin;
}
