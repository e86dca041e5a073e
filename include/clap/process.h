// One block of audio, as the host hands it to the plug-in's process call.
#pragma once

#include "clap/base.h"
#include "clap/events.h"

extern "C" {

using clap_process_status = int32_t;
inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;     // the host drops the block's output
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;  // call again for the next block
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;   // only with the tail extension
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

// The channels of one port. Exactly one of data32 and data64 is in use; 32-bit
// audio is the one every plug-in takes.
struct clap_audio_buffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;  // to or from the audio interface, in samples
    // Bit i: every sample of channel i holds the same value. A hint only; an
    // output sets a bit only where it is true, or writes 0.
    uint64_t constant_mask;
};
using clap_audio_buffer_t = clap_audio_buffer;

// Every pointer in here is valid only until process returns.
struct clap_process {
    int64_t steady_time;  // a sample counter, or -1 when the host has none
    uint32_t frames_count;
    const clap_event_transport_t* transport;  // null when the host is free-running
    const clap_audio_buffer_t* audio_inputs;  // one per input port, in port order; read only
    clap_audio_buffer_t* audio_outputs;       // one per output port
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};
using clap_process_t = clap_process;

}  // extern "C"

static_assert(sizeof(clap_audio_buffer_t) == 32);
QM_CLAP_AT(clap_audio_buffer_t, data64, 8);
QM_CLAP_AT(clap_audio_buffer_t, channel_count, 16);
QM_CLAP_AT(clap_audio_buffer_t, latency, 20);
QM_CLAP_AT(clap_audio_buffer_t, constant_mask, 24);
static_assert(sizeof(clap_process_t) == 64);
QM_CLAP_AT(clap_process_t, frames_count, 8);
QM_CLAP_AT(clap_process_t, transport, 16);
QM_CLAP_AT(clap_process_t, audio_inputs, 24);
QM_CLAP_AT(clap_process_t, audio_outputs, 32);
QM_CLAP_AT(clap_process_t, audio_inputs_count, 40);
QM_CLAP_AT(clap_process_t, audio_outputs_count, 44);
QM_CLAP_AT(clap_process_t, in_events, 48);
QM_CLAP_AT(clap_process_t, out_events, 56);
