/*
 * Synthesizes a mono hum recording in blocks and writes it through an AudioOutput on an
 * OutputFile's descriptor. The format is settled from the name first, so an unsupported one throws
 * before any file is made. A regular file already there is replaced only by the commit at the end.
 */
#include "commands/test_recording_command.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "audio/audio_output.h"
#include "audio/containers.h"
#include "files/output_file.h"
#include "messages/failure.h"

namespace {

int formatFor(const std::string& path)
{
    switch (containerForPath(path).major) {
    case SF_FORMAT_WAV: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case SF_FORMAT_AIFF: return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    case SF_FORMAT_FLAC: return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    case SF_FORMAT_OGG: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    default: throw Failure(path, "give the recording a .wav, .aiff, .flac or .ogg name");
    }
}

}  // namespace

void writeTestRecording(const RecordingOptions& options)
{
    SF_INFO info{};
    info.samplerate = options.sampleRate;
    info.channels = 1;
    info.format = formatFor(options.output);
    OutputFile file(options.output);
    AudioOutput out(options.output, file.fd(), info, {.format = info.format, .stream = streamsTo(options.output)});
    sf_set_string(out.handle(), SF_STR_TITLE, "quillmere-render test recording");

    // 10 s at 48000 Hz gives 480000 frames: 117 full blocks, then one of 768.
    const auto frames = static_cast<int64_t>(std::llround(options.seconds * options.sampleRate));
    const double turn = 2.0 * std::numbers::pi / options.sampleRate;
    std::vector<float> block(4096);
    uint32_t seed = 1;
    for (int64_t start = 0; start < frames; start += static_cast<int64_t>(block.size())) {
        const auto count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), frames - start));
        for (size_t i = 0; i < count; ++i) {
            // Counted from the recording's start, not the block's, so that the sines run on
            // unbroken between blocks.
            const auto n = static_cast<double>(start + static_cast<int64_t>(i));
            double x = 0.1 * std::sin(turn * 440.0 * n);
            double level = 0.1;
            // With hum 50 and harmonics 3: 50, 100, 150 and 200 Hz at 0.1, 0.05, 0.025 and 0.0125.
            for (int k = 1; k <= options.harmonics + 1; ++k, level *= 0.5)
                x += level * std::sin(turn * options.hum * k * n);
            // Wraps modulo 2^32; the fixed first seed makes the noise repeat exactly.
            seed = seed * 1664525u + 1013904223u;
            x += 0.0087 * (static_cast<double>(seed) / 2147483648.0 - 1.0);  // about -46 dBFS
            block[i] = static_cast<float>(x);
        }
        out.write(block.data(), static_cast<sf_count_t>(count));
    }
    out.finish();
    file.commit();
}
