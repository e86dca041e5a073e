// Events: what a host hands the plug-in inside a process or flush call, sorted
// by time, and the list the plug-in may push its own onto. Each event is one
// block of memory that starts with a header and may be copied whole.
#pragma once

#include "clap/base.h"

extern "C" {

struct clap_event_header {
    uint32_t size;  // of the whole event, this header included
    uint32_t time;  // frame offset in the block, below its frames_count
    uint16_t space_id;
    uint16_t type;  // meaningful only in the core space
    uint32_t flags;
};
using clap_event_header_t = clap_event_header;

// The space of the event types below. An event of any other space is not one
// of them, whatever its type says.
inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Header flags.
inline constexpr uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;      // a live user action
inline constexpr uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1;  // the host should not record it

// The core event types.
inline constexpr uint16_t CLAP_EVENT_NOTE_ON = 0;
inline constexpr uint16_t CLAP_EVENT_NOTE_OFF = 1;
inline constexpr uint16_t CLAP_EVENT_NOTE_CHOKE = 2;
inline constexpr uint16_t CLAP_EVENT_NOTE_END = 3;
inline constexpr uint16_t CLAP_EVENT_NOTE_EXPRESSION = 4;
inline constexpr uint16_t CLAP_EVENT_PARAM_VALUE = 5;
inline constexpr uint16_t CLAP_EVENT_PARAM_MOD = 6;
inline constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_BEGIN = 7;
inline constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_END = 8;
inline constexpr uint16_t CLAP_EVENT_TRANSPORT = 9;
inline constexpr uint16_t CLAP_EVENT_MIDI = 10;
inline constexpr uint16_t CLAP_EVENT_MIDI_SYSEX = 11;
inline constexpr uint16_t CLAP_EVENT_MIDI2 = 12;

// A parameter's new value (CLAP_EVENT_PARAM_VALUE): a plain value in the
// parameter's range. The note, port, channel and key fields aim the change at
// one voice; -1 in each is the wildcard.
struct clap_event_param_value {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;  // what get_info gave for the parameter, or null
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};
using clap_event_param_value_t = clap_event_param_value;

// A modulation of a parameter (CLAP_EVENT_PARAM_MOD): the sound uses value +
// amount. The same layout as the value event.
struct clap_event_param_mod {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
};
using clap_event_param_mod_t = clap_event_param_mod;

// The start and end of a user's adjustment of a parameter.
struct clap_event_param_gesture {
    clap_event_header_t header;
    clap_id param_id;
};
using clap_event_param_gesture_t = clap_event_param_gesture;

// Fixed-point musical and real time: value = fixed / 2^31.
using clap_beattime = int64_t;
using clap_sectime = int64_t;
inline constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t{1} << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = int64_t{1} << 31;

// Transport flags.
inline constexpr uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1u << 0;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3;
inline constexpr uint32_t CLAP_TRANSPORT_IS_PLAYING = 1u << 4;
inline constexpr uint32_t CLAP_TRANSPORT_IS_RECORDING = 1u << 5;
inline constexpr uint32_t CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6;
inline constexpr uint32_t CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7;

// The transport state (CLAP_EVENT_TRANSPORT, and the process call's transport
// at frame 0). Only hosts send it.
struct clap_event_transport {
    clap_event_header_t header;
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;      // beats per minute
    double tempo_inc;  // tempo change per sample until the next transport event
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;  // 0 at song position 0
    uint16_t tsig_num;
    uint16_t tsig_denom;
};
using clap_event_transport_t = clap_event_transport;

// The events of one call (process, or the params extension's flush), as the
// host gives them: sorted by time, owned by the list, valid until the call
// returns, and called on the thread of that call.
struct clap_input_events {
    void* ctx;  // the host's
    // [audio or main thread, during the call]
    uint32_t(CLAP_ABI* size)(const clap_input_events* list);
    // [audio or main thread, during the call]
    const clap_event_header_t*(CLAP_ABI* get)(const clap_input_events* list, uint32_t index);
};
using clap_input_events_t = clap_input_events;

// Where the plug-in pushes events of its own, in time order: the host copies
// header.size bytes, and returns false when it refuses the event.
struct clap_output_events {
    void* ctx;  // the host's
    // [audio or main thread, during the call]
    bool(CLAP_ABI* try_push)(const clap_output_events* list, const clap_event_header_t* event);
};
using clap_output_events_t = clap_output_events;

}  // extern "C"

static_assert(sizeof(clap_event_header_t) == 16 && alignof(clap_event_header_t) == 4);
QM_CLAP_AT(clap_event_header_t, time, 4);
QM_CLAP_AT(clap_event_header_t, space_id, 8);
QM_CLAP_AT(clap_event_header_t, type, 10);
QM_CLAP_AT(clap_event_header_t, flags, 12);
static_assert(sizeof(clap_event_param_value_t) == 56);
QM_CLAP_AT(clap_event_param_value_t, param_id, 16);
QM_CLAP_AT(clap_event_param_value_t, cookie, 24);
QM_CLAP_AT(clap_event_param_value_t, note_id, 32);
QM_CLAP_AT(clap_event_param_value_t, port_index, 36);
QM_CLAP_AT(clap_event_param_value_t, channel, 38);
QM_CLAP_AT(clap_event_param_value_t, key, 40);
QM_CLAP_AT(clap_event_param_value_t, value, 48);
static_assert(sizeof(clap_event_param_mod_t) == 56);
QM_CLAP_AT(clap_event_param_mod_t, amount, 48);
static_assert(sizeof(clap_event_param_gesture_t) == 20);
QM_CLAP_AT(clap_event_param_gesture_t, param_id, 16);
static_assert(sizeof(clap_event_transport_t) == 104);
QM_CLAP_AT(clap_event_transport_t, flags, 16);
QM_CLAP_AT(clap_event_transport_t, song_pos_beats, 24);
QM_CLAP_AT(clap_event_transport_t, tempo, 40);
QM_CLAP_AT(clap_event_transport_t, loop_start_beats, 56);
QM_CLAP_AT(clap_event_transport_t, loop_end_seconds, 80);
QM_CLAP_AT(clap_event_transport_t, bar_start, 88);
QM_CLAP_AT(clap_event_transport_t, bar_number, 96);
QM_CLAP_AT(clap_event_transport_t, tsig_num, 100);
QM_CLAP_AT(clap_event_transport_t, tsig_denom, 102);
static_assert(sizeof(clap_input_events_t) == 24);
QM_CLAP_AT(clap_input_events_t, size, 8);
QM_CLAP_AT(clap_input_events_t, get, 16);
static_assert(sizeof(clap_output_events_t) == 16);
QM_CLAP_AT(clap_output_events_t, try_push, 8);
