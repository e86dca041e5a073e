// The command line's options, as given: each command's, before anything is
// opened or checked beyond what the parser checks.
#pragma once

#include <string>
#include <vector>

#include "commands/hum_command.h"
#include "commands/pipewire_command.h"
#include "commands/test_recording_command.h"
#include "measure/response.h"
#include "plugin/settings.h"

// The sample rates a command measures at or writes (--rate), the same for
// every command: 1 kHz to 1.536 MHz.
inline constexpr int lowestSampleRate = 1000;
inline constexpr int highestSampleRate = 1536000;

// Every command that runs the plug-in takes these.
struct PluginOptions {
    std::string plugin;             // --plugin, empty for the default places
    std::string format = "vst3";    // --plugin-format: whose default places, vst3, clap or lv2
    std::string loadState;          // --load-state
    std::vector<SettingOption> set; // --set and --notch, in the order given
    std::vector<std::string> stage; // --stage
    std::string hum;                // --hum HZ, or auto; empty for none
    int harmonics = 3;              // --harmonics: how many above --hum's fundamental
    bool harmonicsGiven = false;
    int blockSize = 512;            // --block
};

// Filtering files, the command without a name.
struct FilterOptions {
    PluginOptions plugin;
    std::vector<std::string> inputs;
    std::string output;
    std::string outDir;
    std::vector<std::string> automate;
    std::string saveState;
    std::string sampleFormat;
    int jobs = 0;  // 0: every core
    bool quiet = false;
    // How the files are written.
    std::string type;          // --type: the outputs' container, by name
    std::string suffix;        // --suffix: each output beside its input, named with it
    bool noClobber = false;    // --no-clobber: an existing output is refused
    bool allowShort = false;   // --allow-short: an input cut short is written as far as it goes, no failure
    bool measureOnly = false;  // -n: no output, the files only measured
    bool noDither = false;     // --no-dither
    double compression = -1.0; // --compression, 0 to 1; < 0: libsndfile's default
    double gainDb = 0.0;       // --gain
};

// `response`.
struct ResponseCommand {
    PluginOptions plugin;
    ResponseOptions response;
    int rate = 0;  // 0: the first --spectrum file's, else 48000
};

// `params`.
struct ParamsCommand {
    std::string plugin;         // --plugin, empty for the default places
    std::string format = "vst3";  // --plugin-format: whose default places
};

enum class CommandName { filter, response, testRecording, params, hum, pipewire, version };

struct CommandLine {
    CommandName command = CommandName::filter;
    FilterOptions filter;
    ResponseCommand response;
    RecordingOptions recording;
    ParamsCommand params;
    HumOptions hum;
    PipewireOptions pipewire;
};
