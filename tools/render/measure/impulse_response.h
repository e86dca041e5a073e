// The impulse response of real instances, and the frequency response it gives
// at any frequency: what the response command draws and what a notch is placed
// by.
#pragma once

#include <complex>
#include <vector>

#include "plugin/chain.h"

// The impulse response of settings at sampleRate: a unit impulse sent once the
// smoothing has settled on the settings, and the output followed until it has
// been below -180 dB for 0.1 s. Throws a Failure when it does not decay within
// 60 s.
std::vector<double> impulseResponse(const PluginSettings& settings, double sampleRate);

// The response at hz (any frequency, not only an FFT bin's): the impulse
// response's discrete-time Fourier transform there.
std::complex<double> responseAt(const std::vector<double>& impulse, double hz, double sampleRate);

// How far hz lies above the notch next to it, in Hz (below it: negative), from
// the response and its slope at hz: near a notch, a zero on the unit circle, the
// response is its slope times the distance to the zero. Meaningful only near a
// notch, within a small part of its width.
double offsetFromNotch(const std::vector<double>& impulse, double hz, double sampleRate);
