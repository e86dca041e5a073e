#include "batch/closing_line.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/audio_input.h"
#include "files/output_file.h"
#include "messages/number_text.h"

namespace {

// "2.50 s", "20.8 ms", "21 µs": the audio's length, readable at any length.
std::string lengthOf(double seconds)
{
    char text[32];
    if (seconds >= 0.1 || seconds == 0.0)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f \u00b5s", seconds * 1e6);
    return text;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// "peak -6.02 dBFS, no sample beyond full scale": what a run that writes
// nothing (-n) tells of the filtered samples.
std::string measuresOf(const FileResult& r)
{
    char peak[48];
    if (r.peak > 0.0f)
        std::snprintf(peak, sizeof peak, "peak %+.2f dBFS, ", 20.0 * std::log10(static_cast<double>(r.peak)));
    else
        std::snprintf(peak, sizeof peak, "peak -inf dBFS, ");
    const std::string beyond = r.beyondFullScale == 0 ? "no sample" : samplesText(r.beyondFullScale);
    return peak + beyond + " beyond full scale";
}

}  // namespace

std::string closingLine(const FileJob& job, const FileResult& r)
{
    std::string line = inputName(job.input);
    if (!job.output.empty())
        line += " -> " + (job.output == standardStream ? standardOutputName : job.output);
    line += ": " + samplesText(r.frames);
    if (r.channels > 1)
        line += " in each of " + std::to_string(r.channels) + " channels";
    line += ", " + lengthOf(r.audioSeconds) + " of audio";
    // A speed is worth telling only for audio long enough that the start of the
    // run does not make up most of its time; what the machine was doing
    // meanwhile decides nothing else in the line.
    if (r.audioSeconds >= 0.1 && r.wallSeconds > 0.0) {
        char speed[64];
        std::snprintf(speed, sizeof speed, ", %.0f times real time", r.audioSeconds / r.wallSeconds);
        line += speed;
    }
    if (job.output.empty())
        line += "; " + measuresOf(r);
    if (!r.settings.empty())
        line += "; " + r.settings;
    if (!r.notKept.empty())
        line += "; not kept in " + r.container + ": " + joined(r.notKept);
    return line;
}
