// The params extension: Cutoff and Q with the ids, names and defaults of the
// parameter rows. Each CLAP value is the parameter's normalised value, 0 to 1,
// as in VST3, so a host's linear automation moves the Cutoff logarithmically
// exactly as there, and the same automation gives the same bits.
//
// Main thread, except flush, which runs on the audio thread while the plug-in
// is active (never at the same time as process) and on the main thread while
// it is not.
#include <string.h>

#include "clap/instance.h"
#include "clap/param_events.h"
#include "clap/text_fields.h"
#include "instance/exchange.h"
#include "instance/value_texts.h"

namespace {

// Every title and unit fits a CLAP name as it stands.
constexpr bool namesFit()
{
    for (const ParameterData& row : parameterInData) {
        if (!fitsField(row.title, CLAP_NAME_SIZE) || !fitsField(row.unit, CLAP_NAME_SIZE))
            return false;
    }
    return true;
}
static_assert(namesFit(), "the parameter texts fit the CLAP records");

// What get_info hands the host for the parameter of a row.
constexpr clap_param_info_t infoOf(const ParameterData& row)
{
    clap_param_info_t info{};
    info.id = row.id;
    info.flags = row.automatable ? CLAP_PARAM_IS_AUTOMATABLE : 0;
    info.cookie = nullptr;
    putText(info.name, 0, row.title);
    info.module[0] = 0;
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = row.defaultNormalised;
    return info;
}

constexpr clap_param_info_t paramInfos[parameterCount] = {infoOf(parameterInData[0]), infoOf(parameterInData[1])};

// The longest text: the digits, a blank and the unit, and the zero.
constexpr std::size_t textCapacity = valueTextSize + CLAP_NAME_SIZE;

}  // namespace

// [main thread, initialised]
static uint32_t clapParamsCount(const clap_plugin_t*)
{
    return parameterCount;
}

// [main thread, initialised]
static bool clapParamsGetInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info)
{
    if (index >= parameterCount || info == nullptr)
        return false;
    memcpy(info, &paramInfos[index], sizeof *info);
    return true;
}

// [main thread, initialised]
// The value the filter runs with, or will from the next block: the exchanged
// value, which every process and flush leaves there.
static bool clapParamsGetValue(const clap_plugin_t* self, clap_id id, double* value)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount || value == nullptr)
        return false;
    const float plain = coreSharedValue(clapPluginOf(self)->core, row);
    *value = paramPlainToNorm(parameterInData[row], static_cast<double>(plain));
    return true;
}

// [main thread, initialised]
// The text of the value the plug-in stores for value ("1000.00" for Cutoff's
// default), then a blank and the unit where the parameter has one
// ("1000.00 Hz"): a CLAP host has no field for the unit and shows the text
// alone. A NaN, which the plug-in would drop, has no text.
static bool clapParamsValueToText(const clap_plugin_t*, clap_id id, double value, char* out, uint32_t capacity)
{
    const std::size_t row = paramRowOfId(id);
    char digits[valueTextSize];
    if (row >= parameterCount || out == nullptr || !coreValueText(row, value, digits))
        return false;
    char text[textCapacity];
    std::size_t length = putText(text, 0, digits);
    const char* unit = parameterInData[row].unit;
    if (unit[0] != 0) {
        text[length++] = ' ';
        length = putText(text, length, unit);
    }
    if (length >= capacity)
        return false;
    memcpy(out, text, length + 1);
    return true;
}

// [main thread, initialised]
// The value a text names: digits with an optional sign and point, and nothing
// after them read, so the text value_to_text gives, unit and all, reads back
// to a value whose text is the same.
static bool clapParamsTextToValue(const clap_plugin_t*, clap_id id, const char* text, double* value)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount || text == nullptr || value == nullptr)
        return false;
    *value = coreNormalisedOfText(row, text);
    return true;
}

// [audio or main thread, never during process]
// The changes of in, in order; the plug-in has none of its own to send.
static void clapParamsFlush(const clap_plugin_t* self, const clap_input_events_t* in, const clap_output_events_t*)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    coreTrySettle(plugin.core);
    const uint32_t events = eventCount(in);
    for (uint32_t index = 0; index < events; ++index) {
        if (const clap_event_param_value_t* event = paramValueAt(in, index))
            takeParamValue(plugin, *event);
    }
    coreTrySettle(plugin.core);
}

constexpr clap_plugin_params_t clapParamsTable = {
    .count = clapParamsCount,
    .get_info = clapParamsGetInfo,
    .get_value = clapParamsGetValue,
    .value_to_text = clapParamsValueToText,
    .text_to_value = clapParamsTextToValue,
    .flush = clapParamsFlush,
};
