/*
 * Finds the hum in each input and reports it as text or JSON, along with a command line that would
 * remove it. Each file is read and analysed by itself; text is printed as soon as a file is done,
 * while JSON objects are gathered and printed as one array at the end. Both forms take the notch
 * list and the command from the same report, so they agree. A file that fails is counted and
 * skipped, and the count decides the exit status.
 */
#include "commands/hum_command.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <optional>

#include "audio/audio_input.h"
#include "files/output_file.h"
#include "measure/hum_finder.h"
#include "messages/failure.h"

namespace {

// A file name as a shell reads it back: in single quotes when it holds
// anything but letters, digits and a few marks.
std::string shellWord(const std::string& word)
{
    // An empty word needs quotes as well, or the shell would drop it.
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789_./+-,=:@%") == std::string::npos;
    if (plain)
        return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "49.93": a frequency to the hundredth, as short as it reads.
std::string hertzText(double hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hz);
    std::string shown = text;
    // Two decimals are always printed, so this stops at the point at the latest and whole zeros
    // stay: 100.00 becomes "100." and then "100", 49.90 becomes "49.9".
    while (shown.back() == '0')
        shown.pop_back();
    if (shown.back() == '.')
        shown.pop_back();
    return shown;
}

// The command that takes the hum out: each notch of the list placed, Q 10.
std::string removalCommand(const std::string& input, const HumReport& hum)
{
    std::string list;
    for (double hz : hum.notches()) {
        if (!list.empty())
            list += ',';
        list += hertzText(hz);
    }
    // Standard input has no name for a suffix to extend, and filtering refuses it without -o, so
    // its output goes to standard output.
    const std::string output = input == standardStream ? " -o -" : " --suffix -clean";
    return "quillmere-render " + shellWord(input) + output + " --notch " + list;
}

double tenths(double db)
{
    return std::round(db * 10.0) / 10.0;
}

// The ordered type keeps the keys as inserted. Naming it in the conditionals lets the other branch
// be nullptr, which is written as null.
nlohmann::ordered_json jsonOf(const std::string& input, const HumReport& hum)
{
    nlohmann::ordered_json found = {{"file", input}, {"sample_rate", static_cast<int>(hum.sampleRate)},
                                    {"seconds", std::round(hum.seconds * 100.0) / 100.0}, {"hum", hum.found}};
    found["mains_hz"] = hum.found ? nlohmann::ordered_json(hum.mainsHz()) : nullptr;
    found["fundamental_hz"] = hum.found ? nlohmann::ordered_json(hum.fundamentalHz) : nullptr;
    found["harmonics"] = nlohmann::ordered_json::array();
    for (const HumHarmonic& h : hum.harmonics)
        found["harmonics"].push_back({{"number", h.number}, {"hz", h.hz}, {"level_db", tenths(h.levelDb)}, {"notch", h.notch}});
    found["notches_hz"] = hum.notches();
    found["command"] = hum.found ? nlohmann::ordered_json(removalCommand(input, hum)) : nullptr;
    return found;
}

void printText(const std::string& input, const HumReport& hum)
{
    const std::string name = inputName(input);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", hum.seconds);
    if (!hum.found) {
        std::printf("%s: no hum in %s\n", name.c_str(), seconds);
        return;
    }
    std::printf("%s: hum at %s Hz (%d Hz mains) in %s; each harmonic above the noise around it:\n", name.c_str(),
                hertzText(hum.fundamentalHz).c_str(), hum.mainsHz(), seconds);
    // One past the last harmonic worth a notch. Weaker ones before it are still listed, unmarked,
    // and those after it are left out: with notches at indexes 0 and 2 of five, three lines are
    // printed.
    size_t shown = 0;
    for (size_t i = 0; i < hum.harmonics.size(); ++i) {
        if (hum.harmonics[i].notch)
            shown = i + 1;
    }
    for (size_t i = 0; i < shown; ++i) {
        const HumHarmonic& h = hum.harmonics[i];
        std::printf("  %2d  %8s Hz  %5.1f dB%s\n", h.number, hertzText(h.hz).c_str(), h.levelDb,
                    h.notch ? "  worth a notch" : "");
    }
    std::printf("  to remove it: %s\n", removalCommand(input, hum).c_str());
}

}  // namespace

int tellHum(const HumOptions& options)
{
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    size_t failed = 0;
    for (const std::string& input : options.inputs) {
        std::optional<HumReport> hum;
        // Caught for each file, so one that cannot be read does not stop the rest.
        try {
            AudioInput in(input);
            hum = findHum(humSpectrumOf(in));
        } catch (const Failure& failure) {
            std::fprintf(stderr, "quillmere-render: %s\n", failure.what());
            ++failed;
            continue;
        }
        if (options.json)
            reports.push_back(jsonOf(input, *hum));
        else
            printText(input, *hum);
    }
    // When no file could be read, not even an empty array is printed; otherwise the array holds
    // just the files that were read.
    if (options.json && failed < options.inputs.size())
        std::printf("%s\n", reports.dump(2).c_str());
    // With three inputs, no failure gives 0, one or two give 1, and three give 2.
    return failed == 0 ? 0 : failed < options.inputs.size() ? 1 : 2;
}
