// The LV2 module in the real-time test: the built bundle's module loaded as an
// LV2 host loads it, by its lv2_descriptor, and one instance driven through the
// common scenarios and through one of LV2's own, in-place buffers and ports
// left unconnected. The probe's window encloses run alone: the control values
// are written before it.
//
// LV2 has no parameter queues: a host writes each control port's plain value
// before the block, so the driver writes each parameter's last point of the
// block, turned plain with the parameter's own mapping. Nor does the plug-in
// keep a state of its own: the control values are its state, which the host
// saves and restores. The state side here hands restored values to the audio
// side through an atomic word, which the audio side takes before its next
// block, and reads the values the audio side last wrote from another: as a
// careful host does, it never makes either side wait.
#include "realtime/lv2_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include <lv2/core/lv2.h>

#include "host/loaded_module.h"
#include "params/parameters.h"
#include "realtime/probe.h"
#include "support/loaded_module.h"

namespace {

constexpr uint32_t inputPort = 0;
constexpr uint32_t outputPort = 1;
constexpr uint32_t controlPorts[parameterCount] = {2, 3};  // Cutoff, Q, in the plug-in's order

// The two plain values as one word, for the atomic hand-over.
uint64_t packed(const float (&values)[parameterCount])
{
    uint64_t word;
    std::memcpy(&word, values, sizeof word);
    return word;
}

class Lv2Plugin final : public RealtimePlugin {
public:
    Lv2Plugin() = default;
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    ~Lv2Plugin() override
    {
        freeInstance();
        unloadModule(module);
    }

    bool open(std::string& error)
    {
        static_assert(sizeof(uint64_t) == sizeof controls);
        if (!loadModule(builtLv2ModulePath(), module)) {
            error = module.error;
            return false;
        }
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(moduleSymbol(module, "lv2_descriptor"));
        descriptor = entry != nullptr ? entry(0) : nullptr;
        if (descriptor == nullptr) {
            error = "the module describes no plug-in at index 0";
            return false;
        }
        for (std::size_t row = 0; row < parameterCount; ++row)
            controls[row] = static_cast<float>(parameterInData[row].defaultValue);
        current.store(packed(controls));
        return true;
    }

    // LV2 makes an instance for one sample rate: a new rate, a new instance.
    void activate(double sampleRate, int) override
    {
        if (handle == nullptr || rate != sampleRate) {
            freeInstance();
            handle = descriptor->instantiate(descriptor, sampleRate, "", nullptr);
            ASSERT_NE(handle, nullptr);
            rate = sampleRate;
            for (std::size_t row = 0; row < parameterCount; ++row)
                descriptor->connect_port(handle, controlPorts[row], &controls[row]);
        }
        descriptor->activate(handle);
    }

    void deactivate() override { descriptor->deactivate(handle); }

    void process(const AudioBlock& block) override
    {
        takeRestored();
        takePoints(block.points);
        current.store(packed(controls));
        descriptor->connect_port(handle, inputPort, const_cast<float*>(block.input));
        descriptor->connect_port(handle, outputPort, block.output);
        runInWindow(block.samples);
    }

    std::vector<unsigned char> saveState() override
    {
        const uint64_t word = current.load();
        std::vector<unsigned char> state(sizeof word);
        std::memcpy(state.data(), &word, sizeof word);
        return state;
    }

    void restoreState(const std::vector<unsigned char>& state) override
    {
        uint64_t word;
        ASSERT_EQ(state.size(), sizeof word);
        std::memcpy(&word, state.data(), sizeof word);
        restored.store(word);
    }

    // Making an instance allocates its record.
    void callThatAllocates() override
    {
        ProbeWindow window;
        descriptor->cleanup(descriptor->instantiate(descriptor, 48000.0, "", nullptr));
    }

    // The audio call, and only it, inside the window.
    void runInWindow(int samples)
    {
        ProbeWindow window;
        descriptor->run(handle, static_cast<uint32_t>(samples));
    }

    LV2_Handle handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;

private:
    static constexpr uint64_t nothingRestored = ~uint64_t{0};  // two NaNs: no state holds them

    void freeInstance()
    {
        if (handle != nullptr)
            descriptor->cleanup(handle);
        handle = nullptr;
    }

    void takeRestored()
    {
        const uint64_t word = restored.exchange(nothingRestored);
        if (word != nothingRestored)
            std::memcpy(controls, &word, sizeof controls);
    }

    void takePoints(std::span<const ParamPoint> points)
    {
        for (const ParamPoint& point : points) {
            const ParameterData& row = parameterInData[point.parameter];
            controls[point.parameter] = static_cast<float>(paramNormToPlain(row, point.normalized));
        }
    }

    LoadedModule module;
    double rate = 0.0;
    float controls[parameterCount]{};  // the control ports' memory
    std::atomic<uint64_t> current{0};
    std::atomic<uint64_t> restored{nothingRestored};
};

std::unique_ptr<RealtimePlugin> openLv2()
{
    return openDriver<Lv2Plugin>(builtLv2ModulePath());
}

// One buffer on both audio ports, and audio ports the host has not connected
// (or has connected to null), with blocks of every size.
void inPlaceAndUnconnected(RealtimePlugin& base)
{
    auto& plugin = static_cast<Lv2Plugin&>(base);
    const LV2_Descriptor* d = plugin.descriptor;
    std::vector<float> buffer(512, 0.25f);
    plugin.activate(48000.0, 512);
    for (int samples : {512, 1, 0, 77}) {
        d->connect_port(plugin.handle, inputPort, buffer.data());
        d->connect_port(plugin.handle, outputPort, buffer.data());
        plugin.runInWindow(samples);
        d->connect_port(plugin.handle, outputPort, nullptr);
        plugin.runInWindow(samples);
        d->connect_port(plugin.handle, inputPort, nullptr);
        plugin.runInWindow(samples);
    }
    plugin.deactivate();
}

constexpr Scenario lv2Only[] = {
    {"InPlaceAndUnconnected", inPlaceAndUnconnected},
};

}  // namespace

RealtimeFormat lv2Format()
{
    return {"LV2", builtLv2ModulePath, openLv2, lv2Only};
}
