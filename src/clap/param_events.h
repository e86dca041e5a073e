// The parameter changes among a host's events, for process and flush alike.
#pragma once

#include "clap/instance.h"

// How many events list holds; none for a null list.
uint32_t eventCount(const clap_input_events_t* list);
// The event at index when it is a parameter value of the core space, whole;
// null for anything else: other spaces and types (gestures, modulations,
// notes, transport) and events shorter than a value event. The plug-in sends
// no events, so nothing read here goes back to the host.
const clap_event_param_value_t* paramValueAt(const clap_input_events_t* list, uint32_t index);
// The change for the parameter its id names, through the stored-value rule
// into the core's values and the engine, at once: the engine belongs to the
// side that processes alone, and a CLAP host expects each change at its time.
// A NaN, and an id that names no parameter, change nothing. The cookie is not
// looked at: this plug-in gives none, and a host may send null.
void takeParamValue(ClapPlugin& plugin, const clap_event_param_value_t& event);
