// What the LV2 bundle states and the module serves, as constant data: the
// plug-in's URI, the binary's file name and the ports in index order. The
// module connects and reads the ports by this table, and the build writes the
// bundle's Turtle from it (write_turtle.cpp), taking each control port's
// symbol, name, range, default, unit and mapping from the parameter rows and the
// plug-in's name and maker from the product's facts, which every format reads,
// so the formats cannot describe the plug-in apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/parameters.h"
#include "quillmere/product.h"

// The plug-in's identity for LV2 hosts, which save sessions by it: never changed.
inline constexpr const char* lv2PluginUri = QM_PLUGIN_URI;
// The module file beside the Turtle in quillmere.lv2/.
inline constexpr const char* lv2BinaryName = "quillmere.so";

enum class Lv2PortKind : uint8_t { audioInput, audioOutput, controlInput };

// A port's index, for connect_port and in the Turtle, is its position in lv2Ports.
struct Lv2PortDescription {
    Lv2PortKind kind;
    // How hosts and saved sessions refer to an audio port: never changed. A
    // control port has its parameter's symbol.
    const char* symbol;
    // The audio ports' names; a control port is named after its parameter.
    const char* name;
    // A control port's parameter, whose plain value the port holds.
    uint32_t parameter;
};

// One mono input, one mono output, and one control input per parameter.
inline constexpr Lv2PortDescription lv2Ports[] = {
    {.kind = Lv2PortKind::audioInput, .symbol = "in", .name = "Input", .parameter = 0},
    {.kind = Lv2PortKind::audioOutput, .symbol = "out", .name = "Output", .parameter = 0},
    {.kind = Lv2PortKind::controlInput, .symbol = nullptr, .name = nullptr, .parameter = parameterIdCutoff},
    {.kind = Lv2PortKind::controlInput, .symbol = nullptr, .name = nullptr, .parameter = parameterIdQ},
};
inline constexpr std::size_t lv2PortCount = sizeof lv2Ports / sizeof lv2Ports[0];
