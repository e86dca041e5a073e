/*
 * Opens an LV2 bundle with lilv and copies what a mono host needs into plain records. Opening
 * checks the directory, loads it into a fresh world, insists on exactly one plug-in without
 * required features, then sorts its ports; the first failed step gives a reason text, and
 * lv2ModuleOpen then closes whatever was made. The world owns the plug-in record, so the plug-in
 * pointer lasts only until lv2ModuleClose. The remaining functions look up a control by symbol and
 * convert between slider positions and plain values.
 */
#include "host/lv2_module.h"

#include <cmath>
#include <filesystem>

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

namespace fs = std::filesystem;

namespace {

// A node lilv made for the caller, freed when it goes.
struct OwnedNode {
    LilvNode* node;
    explicit OwnedNode(LilvNode* made) : node(made) {}
    // A copy would free the same node twice.
    OwnedNode(const OwnedNode&) = delete;
    OwnedNode& operator=(const OwnedNode&) = delete;
    ~OwnedNode() { lilv_node_free(node); }
    operator const LilvNode*() const { return node; }
};

// A null node gives empty text. The characters are copied into the string, so the caller may free
// the node afterwards.
std::string textOf(const LilvNode* node) { return node != nullptr ? lilv_node_as_string(node) : ""; }

// The one plug-in whose bundle is the directory loaded.
const LilvPlugin* pluginOfBundle(LilvWorld* world, const LilvNode* bundle, int& found)
{
    const LilvPlugin* match = nullptr;
    found = 0;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LILV_FOREACH (plugins, i, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        // With several matches the last one is returned, so the result is meaningful only when
        // found is 1; openPlugin checks that before using it.
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), bundle)) {
            match = plugin;
            ++found;
        }
    }
    return match;
}

// The features a host must provide for the plug-in to run; this host provides
// none.
std::string requiredFeatures(const LilvPlugin* plugin)
{
    std::string names;
    LilvNodes* features = lilv_plugin_get_required_features(plugin);
    LILV_FOREACH (nodes, i, features)
        names += (names.empty() ? "" : ", ") + textOf(lilv_nodes_get(features, i));
    lilv_nodes_free(features);
    return names;
}

Lv2ControlPort controlOf(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port, uint32_t index)
{
    Lv2ControlPort control{};
    control.index = index;
    // The symbol belongs to the port and must not be freed here, unlike the name below, which lilv
    // makes for the caller.
    control.symbol = textOf(lilv_port_get_symbol(plugin, port));
    LilvNode* name = lilv_port_get_name(plugin, port);
    control.name = textOf(name);
    lilv_node_free(name);
    LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
    lilv_port_get_range(plugin, port, &defaultValue, &minimum, &maximum);
    // Bounds the Turtle leaves out become 0 and 1, and a missing default becomes the minimum: a
    // port that states only a maximum of 10 gets the range 0 to 10 and starts at 0.
    control.minimum = minimum != nullptr ? lilv_node_as_float(minimum) : 0.0f;
    control.maximum = maximum != nullptr ? lilv_node_as_float(maximum) : 1.0f;
    control.defaultValue = defaultValue != nullptr ? lilv_node_as_float(defaultValue) : control.minimum;
    lilv_node_free(defaultValue);
    lilv_node_free(minimum);
    lilv_node_free(maximum);
    const OwnedNode unitPredicate(lilv_new_uri(world, LV2_UNITS__unit));
    // Only the first unit counts when a port names several; without one the text stays empty.
    LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate);
    if (units != nullptr && lilv_nodes_size(units) > 0)
        control.unit = textOf(lilv_nodes_get_first(units));
    lilv_nodes_free(units);
    const OwnedNode logarithmic(lilv_new_uri(world, LV2_PORT_PROPS__logarithmic));
    control.logarithmic = lilv_port_has_property(plugin, port, logarithmic);
    return control;
}

// Sorts the ports into the one audio input, the one audio output, the control
// inputs and outputs; a port of any other kind is one this host cannot feed.
bool readPorts(Lv2Module& module, std::string& error)
{
    const OwnedNode audio(lilv_new_uri(module.world, LV2_CORE__AudioPort));
    const OwnedNode control(lilv_new_uri(module.world, LV2_CORE__ControlPort));
    const OwnedNode input(lilv_new_uri(module.world, LV2_CORE__InputPort));
    const OwnedNode output(lilv_new_uri(module.world, LV2_CORE__OutputPort));
    int audioInputs = 0, audioOutputs = 0;
    module.portCount = lilv_plugin_get_num_ports(module.plugin);
    // Walking by index leaves both control lists in ascending port order.
    for (uint32_t index = 0; index < module.portCount; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(module.plugin, index);
        const bool isInput = lilv_port_is_a(module.plugin, port, input);
        const bool isOutput = lilv_port_is_a(module.plugin, port, output);
        if (lilv_port_is_a(module.plugin, port, audio) && isInput) {
            // A further audio input overwrites the index but still raises the count, so the check
            // after the loop can refuse the plug-in and report the full number, such as 2 inputs
            // and 2 outputs for a stereo effect.
            module.audioInput = index;
            ++audioInputs;
        } else if (lilv_port_is_a(module.plugin, port, audio) && isOutput) {
            module.audioOutput = index;
            ++audioOutputs;
        } else if (lilv_port_is_a(module.plugin, port, control) && isInput) {
            module.controls.push_back(controlOf(module.world, module.plugin, port, index));
        } else if (lilv_port_is_a(module.plugin, port, control) && isOutput) {
            module.controlOutputs.push_back(index);
        } else {
            // One such port ends the reading, even if the plug-in could run without it.
            error = "port " + textOf(lilv_port_get_symbol(module.plugin, port)) +
                    " is neither an audio nor a control port";
            return false;
        }
    }
    if (audioInputs != 1 || audioOutputs != 1) {
        error = "not a mono effect: it has " + std::to_string(audioInputs) + " audio inputs and " +
                std::to_string(audioOutputs) + " audio outputs";
        return false;
    }
    return true;
}

}  // namespace

// Loads the bundle into the module's world and reads its plug-in; the reason
// it cannot, or empty. The nodes made here go before the world does.
static std::string openPlugin(Lv2Module& module, const std::string& path)
{
    std::error_code status;
    if (!fs::is_directory(path, status))
        return "not an LV2 bundle: no such directory";
    if (!fs::is_regular_file(fs::path(path) / "manifest.ttl", status))
        return "not an LV2 bundle: it has no manifest.ttl";
    // The path checks come first, so a wrong path is refused before lilv starts.
    module.world = lilv_world_new();
    if (module.world == nullptr)
        return "lilv could not start";
    // A directory URI ends with a slash, which lilv compares bundle URIs with.
    const std::string directory = fs::absolute(path, status).string();
    // A path such as /x/fx.lv2 becomes /x/fx.lv2/ here; without the slash pluginOfBundle would
    // find no equal URI and report no plug-in.
    const OwnedNode bundle(
        lilv_new_file_uri(module.world, nullptr, (directory.ends_with('/') ? directory : directory + "/").c_str()));
    lilv_world_load_bundle(module.world, bundle);
    int found = 0;
    module.plugin = pluginOfBundle(module.world, bundle, found);
    // A bundle that lilv could not read also ends up here, with a count of 0.
    if (found != 1)
        return found == 0 ? "the bundle describes no LV2 plug-in"
                          : "the bundle describes " + std::to_string(found) + " plug-ins";
    if (!lilv_plugin_verify(module.plugin))
        return "the bundle's description of the plug-in is incomplete";
    const std::string needed = requiredFeatures(module.plugin);
    if (!needed.empty())
        return "the plug-in needs features this host does not provide: " + needed;
    module.uri = textOf(lilv_plugin_get_uri(module.plugin));
    LilvNode* name = lilv_plugin_get_name(module.plugin);
    module.name = textOf(name);
    lilv_node_free(name);
    LilvNode* author = lilv_plugin_get_author_name(module.plugin);
    module.author = textOf(author);
    lilv_node_free(author);
    std::string portError;
    if (!readPorts(module, portError))
        return portError;
    return "";
}

bool lv2ModuleOpen(Lv2Module& module, const std::string& path, std::string& error)
{
    std::string reason = openPlugin(module, path);
    if (reason.empty())
        return true;
    // The failure may come after the world was made and some ports were read, so the whole module
    // is taken back to its empty state.
    lv2ModuleClose(module);
    error = std::move(reason);
    return false;
}

void lv2ModuleClose(Lv2Module& module)
{
    if (module.world != nullptr)
        lilv_world_free(module.world);
    // The reset also drops the plug-in pointer, which died with the world, and makes a second
    // close do nothing.
    module = Lv2Module{};
}

const Lv2ControlPort* lv2ControlNamed(const Lv2Module& module, const std::string& symbol)
{
    for (const Lv2ControlPort& port : module.controls) {
        // The pointer returned leads into module.controls, so it is good only until the module is
        // closed or that vector changes.
        if (port.symbol == symbol)
            return &port;
    }
    return nullptr;
}

double lv2PlainOfPosition(const Lv2ControlPort& port, double position)
{
    const double minimum = port.minimum, maximum = port.maximum;
    // The logarithmic form needs bounds that are nonzero and of one sign. From 20 to 20000,
    // position 0.5 gives exp(0.5 × ln 1000) × 20, about 632.5; a linear port from -12 to 12 gives
    // 6 at position 0.75.
    if (port.logarithmic)
        return std::exp(position * std::log(maximum / minimum)) * minimum;
    return position * (maximum - minimum) + minimum;
}

double lv2PositionOfPlain(const Lv2ControlPort& port, double plain)
{
    const double minimum = port.minimum, maximum = port.maximum;
    // Undoes the mapping above: 632.5 between 20 and 20000 gives about 0.5. The bounds must
    // differ, since both forms divide by the width of the range.
    if (port.logarithmic)
        return std::log(plain / minimum) / std::log(maximum / minimum);
    return (plain - minimum) / (maximum - minimum);
}
