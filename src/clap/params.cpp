// The params extension: Cutoff and Q with the IDs, defaults and texts of the
// VST3 controller. Each CLAP value is the parameter's normalised value, 0 to 1,
// so a host's linear automation moves the Cutoff logarithmically exactly as in
// VST3, and the same automation gives the same bits.
//
// Main thread, except flush, which runs on the audio thread while the plug-in
// is active (never at the same time as process) and on the main thread while
// it is not.
#include <string.h>

#include "clap/exchange.h"
#include "clap/instance.h"
#include "clap/param_events.h"
#include "clap/text_fields.h"
#include "params/value_text.h"

namespace {

// Every title and unit fits a CLAP name as it stands.
constexpr bool namesFit()
{
    for (const ParameterInfo& info : parameterInfo) {
        if (!fitsField(info.title, CLAP_NAME_SIZE) || !fitsField(info.units, CLAP_NAME_SIZE))
            return false;
    }
    return true;
}
static_assert(namesFit(), "the parameter texts are ASCII and fit the CLAP records");

// What get_info hands the host for the parameter at a parameterInfo position.
constexpr clap_param_info_t infoAt(std::size_t position)
{
    const ParameterInfo& vst3 = parameterInfo[position];
    clap_param_info_t info{};
    info.id = vst3.id;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    info.cookie = nullptr;
    putText(info.name, 0, vst3.title);
    info.module[0] = 0;
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = vst3.defaultNormalizedValue;
    return info;
}

constexpr clap_param_info_t paramInfos[parameterCount] = {infoAt(0), infoAt(1)};

// The longest text: the digits, a blank and the unit, and the zero.
constexpr std::size_t textCapacity = 2 * sizeof(String128) / sizeof(TChar) + 1;

}  // namespace

static uint32_t clapParamsCount(const clap_plugin_t*)
{
    return parameterCount;
}

static bool clapParamsGetInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info)
{
    if (index >= parameterCount || info == nullptr)
        return false;
    memcpy(info, &paramInfos[index], sizeof *info);
    return true;
}

// The value the filter runs with, or will from the next block: the exchanged
// value, which every process and flush leaves there.
static bool clapParamsGetValue(const clap_plugin_t* self, clap_id id, double* value)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount || value == nullptr)
        return false;
    const float plain = exchangeSharedValue(*clapPluginOf(self), row);
    *value = paramPlainToNorm(parameterInData[row], static_cast<double>(plain));
    return true;
}

// The controller's text of the value ("632.45"), then a blank and the unit where
// the parameter has one ("632.45 Hz"): a CLAP host has no field for the unit and
// shows the text alone.
static bool clapParamsValueToText(const clap_plugin_t*, clap_id id, double value, char* out, uint32_t capacity)
{
    const std::size_t position = paramIndexOfId(id);
    String128 digits;
    if (position >= parameterCount || out == nullptr || paramValueToString(id, value, digits) != kResultOk)
        return false;
    char text[textCapacity];
    std::size_t length = putText(text, 0, digits);
    const TChar* units = parameterInfo[position].units;
    if (units[0] != 0) {
        text[length++] = ' ';
        length = putText(text, length, units);
    }
    if (length >= capacity)
        return false;
    memcpy(out, text, length + 1);
    return true;
}

// The controller's parse: digits with an optional sign and point, and nothing
// after them read, so the text value_to_text gives, unit and all, reads back.
static bool clapParamsTextToValue(const clap_plugin_t*, clap_id id, const char* text, double* value)
{
    return text != nullptr && value != nullptr && paramStringToValue(id, text, value) == kResultOk;
}

// The changes of in, in order; the plug-in has none of its own to send.
static void clapParamsFlush(const clap_plugin_t* self, const clap_input_events_t* in, const clap_output_events_t*)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    exchangeTrySettle(plugin);
    const uint32_t events = eventCount(in);
    for (uint32_t index = 0; index < events; ++index) {
        if (const clap_event_param_value_t* event = paramValueAt(in, index))
            takeParamValue(plugin, *event);
    }
    exchangeTrySettle(plugin);
}

constexpr clap_plugin_params_t clapParamsTable = {
    .count = clapParamsCount,
    .get_info = clapParamsGetInfo,
    .get_value = clapParamsGetValue,
    .value_to_text = clapParamsValueToText,
    .text_to_value = clapParamsTextToValue,
    .flush = clapParamsFlush,
};
