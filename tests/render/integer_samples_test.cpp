// quillmere-render's integer outputs: the filtered floats scaled by 2^(bits-1)
// (the scale at which libsndfile reads integers back as floats), rounded to the
// nearest integer and clipped at full scale, in every container; digital
// silence stays silence, and the dither leaves no offset behind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "audio/integer_samples.h"
#include "render_fixture.h"

namespace {

constexpr int rate = 48000;

// The samples of a file as libsndfile's 32-bit integers, left-aligned: an
// integer of b bits reads as that integer times 2^(32-b).
std::vector<int32_t> integersOf(const std::string& path, SF_INFO& info)
{
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<int32_t> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_int(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// What the tool must write for a filtered float x at b bits, left-aligned as
// libsndfile reads it.
int32_t roundedAt(float x, int bits)
{
    const double top = std::ldexp(1.0, bits - 1);
    const double v = std::clamp(std::nearbyint(static_cast<double>(x) * top), -top, top - 1.0);
    return static_cast<int32_t>(static_cast<int64_t>(v) * (int64_t{1} << (32 - bits)));
}

class IntegerOutputs : public ToolTest {
protected:
    // The filtered samples as floats, for the file in, through the tool.
    std::vector<float> filtered(const std::string& in, const std::vector<std::string>& settings)
    {
        std::vector<std::string> args{in, "-o", "float.wav", "--sample-format", "float"};
        args.insert(args.end(), settings.begin(), settings.end());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return readAudio(at("float.wav")).samples;
    }
};

// Noise at every level, beyond full scale too, with steps of the finest
// output: each integer output holds the filtered floats rounded to the nearest
// integer at its own scale and clipped, bit for bit.
TEST_F(IntegerOutputs, EachIntegerOutputHoldsTheFloatsRoundedAndClipped)
{
    std::vector<float> input = noise(20000, 7);  // within +-0.5
    for (size_t i = 0; i < input.size(); ++i) {
        const float level = std::ldexp(1.0f, -static_cast<int>(i % 24));  // 1 down to 2^-23
        input[i] = 1.5f * level * (2.0f * input[i]);
    }
    writeAudio(at("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, input, false);
    const std::vector<std::string> settings{"--set", "Cutoff=3000,Q=2"};
    const std::vector<float> floats = filtered("in.wav", settings);
    ASSERT_EQ(floats.size(), input.size());

    const struct {
        const char* output;
        const char* samples;
        int bits;
    } cases[] = {
        {"out.wav", "u8", 8},     {"out.wav", "pcm16", 16},  {"out.wav", "pcm24", 24},  {"out.wav", "pcm32", 32},
        {"out.aiff", "u8", 8},    {"out.aiff", "pcm16", 16}, {"out.aiff", "pcm24", 24}, {"out.aiff", "pcm32", 32},
        {"out.caf", "pcm16", 16}, {"out.caf", "pcm24", 24},  {"out.caf", "pcm32", 32},  {"out.w64", "u8", 8},
        {"out.w64", "pcm16", 16}, {"out.rf64", "pcm24", 24}, {"out.au", "pcm16", 16},   {"out.flac", "pcm16", 16},
        {"out.flac", "pcm24", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.samples);
        std::vector<std::string> args{"in.wav", "-o", c.output, "--sample-format", c.samples, "--no-dither"};
        args.insert(args.end(), settings.begin(), settings.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        SF_INFO info;
        const std::vector<int32_t> written = integersOf(at(c.output), info);
        ASSERT_EQ(written.size(), floats.size());
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < floats.size(); ++i) {
            if (written[i] != roundedAt(floats[i], c.bits) && wrong++ == 0)
                first = i;
        }
        EXPECT_EQ(wrong, 0u) << "first at sample " << first << ": " << floats[first] << " written as "
                             << written[first] << ", not " << roundedAt(floats[first], c.bits);
    }
}

// Digital silence at any bits, in any container, dithered or not: the same
// silence comes out, bit for bit. A quiet tone, dithered, comes out with no
// offset: the mean of the error against the filtered floats is 0 within the
// noise (a quarter of a step squared for the dither and the rounding).
TEST_F(IntegerOutputs, SilenceStaysSilenceAndTheDitherLeavesNoOffset)
{
    const size_t count = 10 * rate;
    std::vector<float> tone(count);
    for (size_t i = 0; i < count; ++i)
        tone[i] = static_cast<float>(1e-4 * std::sin(2.0 * M_PI * 997.0 * static_cast<double>(i) / rate));
    writeAudio(at("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, tone, false);
    const std::vector<float> floats = filtered("tone.wav", {});

    // Each silence in a file of its own samples, and the tone written in the
    // same container at as many bits (AU holds no unsigned 8-bit samples, FLAC
    // none of 8 bits but its input's).
    const struct {
        const char* name;
        int format;
        const char* toneSamples;
        int toneBits;
    } cases[] = {
        {"silence.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "pcm16", 16},
        {"silence8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "u8", 8},
        {"silence.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "pcm24", 24},
        {"silence.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, "pcm16", 16},
        {"silence.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "pcm16", 16},
        {"silence.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, "pcm24", 24},
        {"silence.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "pcm16", 16},
        {"silence.au", SF_FORMAT_AU | SF_FORMAT_PCM_S8, "pcm16", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAudio(at(c.name), c.format, rate, 2, std::vector<float>(2 * 24000, 0.0f), false);
        const std::string output = std::string("out-") + c.name;
        for (const std::vector<std::string>& dither : {std::vector<std::string>{}, {"--no-dither"}}) {
            std::vector<std::string> args{c.name, "-o", output};
            args.insert(args.end(), dither.begin(), dither.end());
            ASSERT_EQ(run(args).status, 0) << ::testing::PrintToString(dither);
            SF_INFO info;
            const std::vector<int32_t> written = integersOf(at(output), info);
            EXPECT_EQ(info.format, c.format) << ::testing::PrintToString(dither);
            EXPECT_TRUE(written == std::vector<int32_t>(2 * 24000, 0)) << ::testing::PrintToString(dither);
        }

        const std::string quiet = std::string("tone-") + c.name;
        ASSERT_EQ(run({"tone.wav", "-o", quiet, "--sample-format", c.toneSamples}).status, 0);
        SF_INFO info;
        const std::vector<int32_t> written = integersOf(at(quiet), info);
        ASSERT_EQ(written.size(), floats.size());
        const double step = std::ldexp(1.0, 32 - c.toneBits), top = std::ldexp(1.0, c.toneBits - 1);
        double sum = 0.0;
        for (size_t i = 0; i < floats.size(); ++i)
            sum += static_cast<double>(written[i]) / step - static_cast<double>(floats[i]) * top;
        const double mean = sum / static_cast<double>(floats.size());
        const double noise = 0.5 / std::sqrt(static_cast<double>(floats.size()));
        EXPECT_LT(std::fabs(mean), 4.0 * noise) << quiet << ": a mean error of " << mean << " steps";
    }
}

// The conversion itself at the edges of a 16-bit output's range, where the
// filtered noise above seldom lands: each sample and what it becomes, with
// dither and without (a sample on a step takes no noise either way).
TEST(IntegerConversion, TheEdgesOfTheRangeAndTheTies)
{
    const float step = 1.0f / 32768.0f;
    const struct {
        float in;
        int32_t out;  // the 16-bit integer
        bool clipped;
        bool onAStep;  // dithered alike
    } cases[] = {
        {0.0f, 0, false, true},
        {-0.0f, 0, false, true},
        {0.5f * step, 0, false, false},          // a tie: to the even neighbour
        {1.5f * step, 2, false, false},
        {-1.5f * step, -2, false, false},
        {2.5f * step, 2, false, false},
        {1.0f - step, 32767, false, true},       // the largest step
        {1.0f - 0.5f * step, 32767, true, false},  // half a step beyond it rounds to 32768: clipped
        {1.0f, 32767, true, true},
        {-1.0f, -32768, false, true},            // the smallest step
        {-1.0f - 0.5f * step, -32768, false, false},  // a tie, to -32768
        {-1.0f - 1.5f * step, -32768, true, false},
        {1e30f, 32767, true, false},
        {-1e30f, -32768, true, false},
        {std::numeric_limits<float>::infinity(), 32767, true, false},
        {-std::numeric_limits<float>::infinity(), -32768, true, false},
        {std::numeric_limits<float>::quiet_NaN(), 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        IntegerSamples plain(SF_FORMAT_WAV | SF_FORMAT_PCM_16, false);
        int32_t out = 1;
        EXPECT_EQ(plain.convert(&c.in, &out, 1), c.clipped ? 1 : 0);
        EXPECT_EQ(out, c.out * 65536);
        if (c.onAStep) {
            IntegerSamples dithered(SF_FORMAT_WAV | SF_FORMAT_PCM_16, true);
            for (int i = 0; i < 100; ++i) {
                dithered.convert(&c.in, &out, 1);
                EXPECT_EQ(out, c.out * 65536);
            }
        }
    }
}

}  // namespace
