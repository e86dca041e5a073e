// An LV2 plug-in as a host opens it, through Debian's lilv: the bundle loaded
// into a world of its own, the plug-in it describes found, and its ports read
// from the Turtle as lilv reads them. Together with lv2_instance.h, the LV2
// counterpart of plugin_module.h and plugin_instance.h: a mono audio effect
// with control inputs, whichever format it comes in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <lilv/lilv.h>

// A control input, with what its Turtle says about it. The values are plain,
// in the port's unit.
struct Lv2ControlPort {
    uint32_t index;
    std::string symbol;
    std::string name;
    std::string unit;  // the unit's URI, empty when the port names none
    float minimum;
    float maximum;
    float defaultValue;
    bool logarithmic;  // lv2:portProperty pprop:logarithmic
};

struct Lv2Module {
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::string uri;
    std::string name;
    std::string author;  // the maintainer's name, empty when the Turtle gives none
    uint32_t portCount = 0;
    uint32_t audioInput = 0;   // the one audio input's index
    uint32_t audioOutput = 0;  // the one audio output's index
    std::vector<Lv2ControlPort> controls;  // in index order
    std::vector<uint32_t> controlOutputs;  // indices of control outputs, which the host reads
};

// Opens the bundle directory path and the one plug-in it describes, which must
// be a mono effect: one audio input, one audio output, control ports beside
// them, and no feature the host would have to provide. On failure, error holds
// the reason and nothing stays open.
bool lv2ModuleOpen(Lv2Module& module, const std::string& path, std::string& error);
void lv2ModuleClose(Lv2Module& module);

// The control input with this symbol, or null.
const Lv2ControlPort* lv2ControlNamed(const Lv2Module& module, const std::string& symbol);

// A position between 0 and 1 on a control's range and back, the way a host's
// slider maps it: logarithmic ports as minimum × exp(position × ln(maximum /
// minimum)), others linearly. It is the mapping of the VST3 plug-in's
// normalised values, computed in the same order in double precision, so that
// a host that drives both formats with one normalised value reaches the same
// plain value to the bit. Neither clamps.
double lv2PlainOfPosition(const Lv2ControlPort& port, double position);
double lv2PositionOfPlain(const Lv2ControlPort& port, double plain);
