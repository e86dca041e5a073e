// A CLAP instance made by the binding's own factory, linked into the test, and
// a host that drives it slot by slot: the host library's host record, events
// and streams (host/clap_objects.h), mono blocks, and the engine alone as the
// reference the output must equal bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "clap/instance.h"
#include "clap/plugin_factory.h"
#include "host/clap_objects.h"
#include "support/param_ids.h"
#include "support/sample_bits.h"

inline constexpr double sampleRate = 48000.0;

// A signal that moves the filter: a sine with an offset, the same in every run.
std::vector<float> testSignal(std::size_t frames);

// The plain value the binding stores for a normalised value, as every binding
// maps and bounds it.
float plainOf(std::size_t row, double normalised);

// The notch engine alone, prepared as an activation prepares it: the reference
// for what the plug-in's output must be.
struct Reference {
    NotchEngine engine;

    explicit Reference(float cutoff = 1000.0f, float q = 0.5f);
    void set(std::size_t row, float plain);
    std::vector<float> run(const std::vector<float>& input, std::size_t from, std::size_t count);
};

class ClapTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ClapPlugin& record() { return *clapPluginOf(plugin); }
    // The instance taken down as a host takes it down, and a new one made in
    // its place (not initialised).
    void renew();
    const clap_plugin_params_t& params() { return clapParamsTable; }
    const clap_plugin_state_t& state() { return clapStateTable; }

    // The host's steps up to processing, each expected to succeed.
    void initialise();
    void activate(double rate = sampleRate);
    void startProcessing();  // all three

    // A parameter value event for the next block or flush.
    void addValue(clap_id id, double value, uint32_t time = 0);
    // One block from in into out with the events added since the last one;
    // the events are then emptied.
    clap_process_status process(const float* in, float* out, uint32_t frames);
    // Runs input block by block (each of frames frames, the last may be
    // shorter) and returns the output; the events added go with the first block.
    std::vector<float> run(const std::vector<float>& input, uint32_t frames);
    void flush();
    double value(clap_id id);

    std::vector<unsigned char> save(std::size_t chunk = 0);
    bool load(const std::vector<unsigned char>& bytes, std::size_t chunk = 0);

    ClapHost host;
    const clap_plugin_t* plugin = nullptr;
    ClapEvents events;
    ClapEventSink sink;
};

// The same instance, processing at 48 kHz.
class ProcessingClapTest : public ClapTest {
protected:
    void SetUp() override
    {
        ClapTest::SetUp();
        startProcessing();
    }
};

// The 8-byte blob of two plain values.
std::vector<unsigned char> blobOf(float cutoff, float q);
