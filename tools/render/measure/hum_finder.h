// Mains hum in a recording: its fundamental near 50 or 60 Hz to the hundredth
// of a hertz (the grid drifts: 49.93 Hz is a real value), each harmonic's level
// above the noise around it, and which of them are worth a notch.
//
// The algorithm, exactly (the page in the browser runs the same, ported, in
// web/page/hum-finder.js: keep the two alike, and the JSON field names of
// commands/hum_command.h as they are, which its tests compare with):
//
//  1. Samples: the first 60 s of the file (all of it when shorter; at least
//     1 s), each channel on its own.
//  2. Spectrum (Welch): windows of S = min(round(4 fs), n) samples (fs the
//     sample rate, n the frames analysed), starting at 0, H, 2H, ... with
//     H = floor(S / 2), while start + S <= n; each multiplied by the Hann window
//     w[i] = 0.5 - 0.5 cos(2 pi i / S), i = 0 .. S-1, zero-padded to N, the
//     smallest power of two not below 2 S, and transformed (a real FFT). P[k],
//     k = 0 .. N/2, is |X[k]|^2 averaged over every window of every channel,
//     and at least 1e-30 (so that digital silence has a logarithm). Bin k lies
//     at k b Hz, b = fs / N; the window's resolution is r = fs / S.
//  3. Noise at f: the median of P[k] over the bins 1 <= k < N/2 with
//     g <= |k b - f| <= 10 Hz, g = max(1 Hz, 3 r): the sorted values' element
//     at index floor(count / 2).
//  4. Peak near f: k* the first bin of the largest P[k] for
//     ceil((f - r) / b) <= k <= floor((f + r) / b); with a, c, e the natural
//     logarithms of P[k*-1], P[k*], P[k*+1], the parabola through them peaks at
//     d = 0.5 (a - e) / (a - 2c + e) (0 when a - 2c + e >= 0; then held to
//     -0.5 .. 0.5): frequency (k* + d) b, power exp(c - 0.25 (a - e) d).
//  5. Harmonics of a fundamental f: k = 1 .. 16, as long as
//     k f + 10 Hz + r < fs / 2.
//  6. Search: for f = i / 100 Hz, i = 4900 .. 5100, then 5900 .. 6100,
//     score(f) = the sum over its harmonics of max(0, L - 6 dB), where
//     L = 10 log10(P[round(k f / b)] / noise(k f)). The first f of the highest
//     score is the candidate.
//  7. A harmonic k of f fits when its peak near k f (step 4) stands at least
//     10 dB above the noise at k f and lies within r / 4 of k f. The
//     fundamental is the sum of the fitting peaks' frequencies over the sum of
//     their numbers k (each peak's f_k / k, weighted by k), or the candidate
//     when none fits.
//  8. Each harmonic of that fundamental (as computed, not rounded): its level,
//     10 log10(peak power / noise) at k times the fundamental, and worth a
//     notch when it fits (step 7).
//  9. Hum is found when two harmonics or more are worth a notch, or the
//     fundamental alone is, at 20 dB or more. The frequencies given out (the
//     fundamental's and each harmonic's, k times it) are rounded to 0.01 Hz.
#pragma once

#include <string>
#include <vector>

#include "audio/audio_input.h"

// Step 5's 16: the harmonics looked at, the fundamental among them.
inline constexpr int humHarmonicsLooked = 16;

struct HumHarmonic {
    int number;      // k: 1 for the fundamental
    double hz;       // k times the fundamental, to 0.01 Hz
    double levelDb;  // its peak above the noise around it
    bool notch;      // worth a notch
};

struct HumReport {
    double sampleRate = 0.0;
    double seconds = 0.0;     // analysed
    bool found = false;
    double fundamentalHz = 0.0;  // to 0.01 Hz (when not found: the best candidate's)
    std::vector<HumHarmonic> harmonics;  // from the fundamental up (when found)

    // The frequencies worth a notch, from the lowest up; none when no hum is found.
    std::vector<double> notches() const;
    // 50 or 60: the mains frequency the hum belongs to.
    int mainsHz() const { return fundamentalHz < 55.0 ? 50 : 60; }
};

// The Welch average of step 2 and what it was made of.
struct HumSpectrum {
    double sampleRate = 0.0;
    size_t frames = 0;  // n
    size_t window = 0;  // S
    std::vector<double> power;  // P, N/2 + 1 bins
};

// Reads the first 60 s of in (steps 1 and 2). Throws a Failure naming it when
// it holds less than a second, or cannot be read.
HumSpectrum humSpectrumOf(AudioInput& in);

// The hum in a spectrum (steps 3 to 9).
HumReport findHum(const HumSpectrum& spectrum);
