/*
 * Sifts a host's event list: callers walk the indices below eventCount and hand each non-null
 * paramValueAt result to takeParamValue.
 */
#include "clap/param_events.h"

uint32_t eventCount(const clap_input_events_t* list)
{
    return list != nullptr ? list->size(list) : 0;
}

const clap_event_param_value_t* paramValueAt(const clap_input_events_t* list, uint32_t index)
{
    const clap_event_header_t* header = list->get(list, index);
    // Type numbers mean something only within their space, so both must match before the cast.
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID ||
        header->type != CLAP_EVENT_PARAM_VALUE || header->size < sizeof(clap_event_param_value_t))
        return nullptr;
    // The header is the value event's first member, so both share one address.
    return reinterpret_cast<const clap_event_param_value_t*>(header);
}

void takeParamValue(ClapPlugin& plugin, const clap_event_param_value_t& event)
{
    const std::size_t row = paramRowOfId(event.param_id);
    if (row < parameterCount)
        coreSetNormalised(plugin.core, row, event.value);
}
