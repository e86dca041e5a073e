// `pipewire`: the configuration fragment of a hum-free microphone (or output)
// for PipeWire (pipewire_fragment.h), its notches asked for as the filtering
// command asks (a list, or hum and its harmonics, or the hum a recording of the
// room holds) and each placed as --notch places one, at the rate the chain
// runs at. Written to standard output, or put in place and taken away again.
#pragma once

#include <string>
#include <vector>

struct PipewireOptions {
    std::string plugin;           // --plugin, empty for the default places
    std::string format = "lv2";   // --plugin-format: the LV2 bundle, which PipeWire loads
    std::string notch;            // --notch HZ[,HZ...]
    std::vector<std::string> hum; // --hum HZ, or --hum auto FILE
    int harmonics = 3;            // --harmonics: how many above the fundamental
    bool harmonicsGiven = false;
    double q = 10.0;              // --q
    int rate = 48000;             // --rate: the chain's
    std::string source;           // --source: the microphone followed; empty for the default one
    bool sink = false;            // --sink: a hum-free output instead
    std::string sinkTarget;       // --sink NAME: the output played into; empty for the default one
    std::string name;             // --name; empty for the side's own
    bool install = false;         // --install
    bool uninstall = false;       // --uninstall
};

// The names a fragment of each side has unless --name gives one.
inline constexpr const char* humFreeMicrophone = "Hum-free microphone";
inline constexpr const char* humFreeOutput = "Hum-free output";

// Writes the fragment to stdout, or with install into PipeWire's folder of
// fragments (pipewire_install.h), or with uninstall takes away the one written
// there. Returns the exit status; throws a Failure for a bad option, a plug-in
// that cannot be opened or is not quillmere, a recording without hum, and a
// fragment that cannot be put in place or taken away.
int writePipewireFragment(const PipewireOptions& options);
