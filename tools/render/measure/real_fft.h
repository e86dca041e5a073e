// A real FFT of one size through FFTW, on buffers of its own. Any thread may
// make and run one: FFTW's planner is not reentrant, so the plans are made and
// destroyed under one lock, while running a plan needs none.
#pragma once

#include <fftw3.h>

#include <complex>
#include <cstddef>
#include <vector>

class RealFft {
public:
    explicit RealFft(size_t points);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // The spectrum of samples, zero-padded (or cut) to the size, each scaled by
    // weight[i] when weights are given.
    void run(const double* samples, size_t count, const std::vector<double>* weights = nullptr);
    // Bin k of the last run, 0 to size / 2.
    std::complex<double> bin(size_t k) const { return {out[k][0], out[k][1]}; }

    const size_t size;

private:
    double* in;
    fftw_complex* out;
    fftw_plan plan;
};

// The smallest power of two not below n.
size_t powerOfTwoFrom(size_t n);
