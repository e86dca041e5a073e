// The params extension: the plug-in's parameters, their values and texts, and
// the flush through which a host changes them outside a process call.
#pragma once

#include "clap/base.h"
#include "clap/events.h"
#include "clap/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

// Parameter flags.
using clap_param_info_flags = uint32_t;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_STEPPED = 1u << 0;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_PERIODIC = 1u << 1;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_HIDDEN = 1u << 2;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_READONLY = 1u << 3;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_BYPASS = 1u << 4;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE = 1u << 5;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE = 1u << 10;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14;
inline constexpr clap_param_info_flags CLAP_PARAM_REQUIRES_PROCESS = 1u << 15;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_ENUM = 1u << 16;

struct clap_param_info {
    clap_id id;  // stable forever: automation and saved projects name it
    clap_param_info_flags flags;
    void* cookie;  // echoed back in the host's events, or null
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];  // "/"-separated group path, or empty
    // Plain values, finite, with min_value <= default_value <= max_value.
    double min_value;
    double max_value;
    double default_value;
};
using clap_param_info_t = clap_param_info;

struct clap_plugin_params {
    // [main thread, initialised]
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
    // [main thread, initialised]
    // Fills info for the parameter at index; false for an index past the last.
    bool(CLAP_ABI* get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    // [main thread, initialised]
    // At any time, also while active: the current value, as every process or
    // flush so far has left it; false for an id that names no parameter.
    bool(CLAP_ABI* get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // [main thread, initialised]
    // The zero-terminated text of value in at most out_buffer_capacity
    // bytes, for display; false for an unknown id or a text that does not fit.
    bool(CLAP_ABI* value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                                  uint32_t out_buffer_capacity);
    // [main thread, initialised]
    // The value of a text a user typed; false for an unknown id.
    bool(CLAP_ABI* text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                                  double* out_value);
    // [audio or main thread, never during process]
    // The audio thread while active, the main thread while inactive. Applies
    // the parameter events of in; may push the plug-in's own changes to out.
    void(CLAP_ABI* flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                          const clap_output_events_t* out);
};
using clap_plugin_params_t = clap_plugin_params;

}  // extern "C"

static_assert(sizeof(clap_param_info_t) == 1320);
QM_CLAP_AT(clap_param_info_t, flags, 4);
QM_CLAP_AT(clap_param_info_t, cookie, 8);
QM_CLAP_AT(clap_param_info_t, name, 16);
QM_CLAP_AT(clap_param_info_t, module, 272);
QM_CLAP_AT(clap_param_info_t, min_value, 1296);
QM_CLAP_AT(clap_param_info_t, max_value, 1304);
QM_CLAP_AT(clap_param_info_t, default_value, 1312);
static_assert(sizeof(clap_plugin_params_t) == 48);
QM_CLAP_AT(clap_plugin_params_t, get_info, 8);
QM_CLAP_AT(clap_plugin_params_t, get_value, 16);
QM_CLAP_AT(clap_plugin_params_t, value_to_text, 24);
QM_CLAP_AT(clap_plugin_params_t, text_to_value, 32);
QM_CLAP_AT(clap_plugin_params_t, flush, 40);
