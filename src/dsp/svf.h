// The state-variable filter: two trapezoidal integrators, prewarped with a tangent,
// with smoothed cutoff, Q and prewarp frequency.
#pragma once

#include "dsp/smoothing.h"

struct SvfCoeffs {
    SmoothingSettings smoothing;
    float cutoffSmoothed;
    float qSmoothed;
    float prewarpSmoothed;
    float piOverRate;
    float prewarpLimit;
    float prewarpRatio;
    float integratorGain;
    float damping;
    float gainPlusDamping;
    float highpassScale;
    float cutoff;  // input: target of cutoffSmoothed, Hz
    float q;       // input: target of qSmoothed
    float prewarpWeight;
    float prewarpFrequency;
};

struct SvfState {
    float highpassMemory;
    float lowpassMemory;
    float bandpassMemory;
    float previousCutoff;
};

struct SvfOutputs {
    float lowpass;
    float bandpass;
    float highpass;
};

void svfDefaults(SvfCoeffs& coeffs);
void svfPrepare(SvfCoeffs& coeffs, float sampleRate);
void svfSnapToInputs(SvfCoeffs& coeffs);
void lv_svf_do_update_coeffs(SvfCoeffs& coeffs, bool force);
void svfClearMemory(const SvfCoeffs& coeffs, SvfState& state);
SvfOutputs svfTick(const SvfCoeffs& coeffs, SvfState& state, float x);
