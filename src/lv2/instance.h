// An instance of the LV2 plug-in: one heap record, the handle the host passes
// back to every operation of the descriptor (descriptor.cpp).
//
// The host's contract, and the threads it calls on: instantiate and cleanup on
// its main thread, before and after everything else; connect_port at any time,
// also on the audio thread, but never during run; activate and deactivate on
// the main thread, never during run; run on the audio thread, only between
// activate and deactivate. No two operations on one instance run at once, so
// the record shares no field between threads, and the core's exchange is never
// used: the host keeps the control values, which are the plug-in's whole state.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lv2/core/lv2.h>

#include "instance/core.h"

struct Lv2Instance {
    // The engine and the values the filter runs with (paramValues). The engine
    // is prepared for the sample rate at instantiate, the one call given it.
    InstanceCore core;
    // The buffers the host connected, null until it connects them: the audio
    // channels, and the control values by parameterInData row (Cutoff, Q), each
    // a plain value that run reads once per call.
    const float* input;
    float* output;
    const float* controls[parameterCount];
    // Set by instantiate and activate: the next run snaps the filter onto the
    // control values it finds and starts from an empty memory.
    bool settlePending;
};

// The operations, in the descriptor's slot order ("instantiated": between
// instantiate and cleanup; "active": between activate and deactivate).

// [main thread, loaded]
LV2_Handle lv2Instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                          const LV2_Feature* const* features);
// [audio or main thread, instantiated, never during run]
// On whichever thread the host runs the instance on; a port index outside the
// table is ignored.
void lv2ConnectPort(LV2_Handle instance, uint32_t port, void* data);
// [main thread, instantiated, not active]
void lv2Activate(LV2_Handle instance);
// [audio thread, active]
// One block (run.cpp).
void lv2Run(LV2_Handle instance, uint32_t sampleCount);
// [main thread, active]
void lv2Deactivate(LV2_Handle instance);
// [main thread, instantiated, not active]
void lv2Cleanup(LV2_Handle instance);
// [any thread, any state]
const void* lv2ExtensionData(const char* uri);
