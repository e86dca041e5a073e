/*
 * Takes one plug-in instance through a host's calls and computes the output it must match. SetUp
 * leaves the instance created but not initialised; initialise, activate and startProcessing move
 * it on, in that order. Added events wait in one shared list, which process and flush hand over
 * and then empty. Reference runs the same samples through a bare engine under the same flush mode.
 */
#include "clap_fixture.h"

#include <cmath>
#include <cstring>

#include "realtime/flush_mode.h"

std::vector<float> testSignal(std::size_t frames)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = 0.5f * std::sin(0.07f * static_cast<float>(i)) + 0.125f;
    return samples;
}

float plainOf(std::size_t row, double normalised)
{
    // The bounds are applied after the mapping, so a value outside 0 to 1 is accepted: -3.0 for Q
    // ends at 0.5.
    const ParameterData& data = parameterInData[row];
    return static_cast<float>(paramRoundClamp(data, paramNormToPlain(data, normalised)));
}

Reference::Reference(float cutoff, float q)
{
    engineInit(engine);
    engineSetParameter(engine, 0, cutoff);
    engineSetParameter(engine, 1, q);
    engineSetSampleRate(engine, static_cast<float>(sampleRate));
    engineReset(engine);
}

void Reference::set(std::size_t row, float plain)
{
    engineSetParameter(engine, parameterInData[row].index, plain);
}

std::vector<float> Reference::run(const std::vector<float>& input, std::size_t from, std::size_t count)
{
    // The engine is not reset here, so successive calls continue one signal; from + count must not
    // pass the end of input.
    std::vector<float> output(count);
    // The plug-in filters with denormals flushed; so must its reference.
    const FlushModeSaved saved = flushModeEnter();
    engineProcess(engine, input.data() + from, output.data(), static_cast<int32_t>(count));
    flushModeLeave(saved);
    return output;
}

void ClapTest::SetUp()
{
    // The instance keeps the address of host.host, so the host is set up first and must outlive
    // it.
    clapHostInit(host);
    clapEventsInit(events);
    clapEventSinkInit(sink);
    plugin = clapFactory.create_plugin(&clapFactory, &host.host, clapDescriptor.id);
    ASSERT_NE(plugin, nullptr);
}

void ClapTest::renew()
{
    // The flags tell how far the test took the instance; processing stops before deactivation, and
    // both come before destroy. The counters of host and sink run on, so TearDown's checks cover
    // replaced instances too.
    if (record().processing)
        plugin->stop_processing(plugin);
    if (record().active)
        plugin->deactivate(plugin);
    plugin->destroy(plugin);
    plugin = clapFactory.create_plugin(&clapFactory, &host.host, clapDescriptor.id);
    ASSERT_NE(plugin, nullptr);
}

void ClapTest::TearDown()
{
    // TearDown runs even when the assertion in SetUp failed, and then there is no instance.
    if (plugin == nullptr)
        return;
    if (record().processing)
        plugin->stop_processing(plugin);
    if (record().active)
        plugin->deactivate(plugin);
    plugin->destroy(plugin);
    EXPECT_EQ(host.restartRequests + host.processRequests + host.callbackRequests, 0)
        << "the plug-in asks the host for nothing";
    EXPECT_EQ(sink.pushed, 0) << "the plug-in sends no events";
}

void ClapTest::initialise()
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(plugin->init(plugin));
}

void ClapTest::activate(double rate)
{
    ASSERT_TRUE(plugin->activate(plugin, rate, 1, 4096));
}

void ClapTest::startProcessing()
{
    initialise();
    activate();
    ASSERT_TRUE(plugin->start_processing(plugin));
}

void ClapTest::addValue(clap_id id, double value, uint32_t time)
{
    clapEventsAddParamValue(events, id, value, time);
}

clap_process_status ClapTest::process(const float* in, float* out, uint32_t frames)
{
    float* input = const_cast<float*>(in);
    clap_audio_buffer_t inPort{.data32 = &input, .data64 = nullptr, .channel_count = 1, .latency = 0,
                               .constant_mask = 0};
    clap_audio_buffer_t outPort{.data32 = &out, .data64 = nullptr, .channel_count = 1, .latency = 0,
                                .constant_mask = 0};
    const clap_process_t block{.steady_time = -1, .frames_count = frames, .transport = nullptr,
                               .audio_inputs = &inPort, .audio_outputs = &outPort, .audio_inputs_count = 1,
                               .audio_outputs_count = 1, .in_events = &events.list, .out_events = &sink.list};
    const clap_process_status status = plugin->process(plugin, &block);
    // Emptied whatever the status, so the events of a refused block do not reach the next one.
    clapEventsClear(events);
    return status;
}

std::vector<float> ClapTest::run(const std::vector<float>& input, uint32_t frames)
{
    std::vector<float> output(input.size());
    // frames must be above zero, or start never advances. 250 samples at 100 go as 100, 100 and
    // 50.
    for (std::size_t start = 0; start < input.size(); start += frames) {
        const auto count = static_cast<uint32_t>(std::min<std::size_t>(frames, input.size() - start));
        EXPECT_EQ(process(input.data() + start, output.data() + start, count), CLAP_PROCESS_CONTINUE);
    }
    return output;
}

void ClapTest::flush()
{
    params().flush(plugin, &events.list, &sink.list);
    clapEventsClear(events);
}

double ClapTest::value(clap_id id)
{
    // Outside 0 to 1, so a refused get_value cannot pass for a normalised value.
    double out = -1.0;
    EXPECT_TRUE(params().get_value(plugin, id, &out));
    return out;
}

std::vector<unsigned char> ClapTest::save(std::size_t chunk)
{
    ClapOutStream stream;
    clapOutStreamInit(stream, chunk);
    EXPECT_TRUE(state().save(plugin, &stream.stream));
    return stream.bytes;
}

bool ClapTest::load(const std::vector<unsigned char>& bytes, std::size_t chunk)
{
    ClapInStream stream;
    clapInStreamInit(stream, bytes, chunk);
    return state().load(plugin, &stream.stream);
}

std::vector<unsigned char> blobOf(float cutoff, float q)
{
    // Cutoff takes bytes 0 to 3 and q bytes 4 to 7, both in the machine's own byte order.
    std::vector<unsigned char> blob(8);
    std::memcpy(blob.data(), &cutoff, 4);
    std::memcpy(blob.data() + 4, &q, 4);
    return blob;
}
