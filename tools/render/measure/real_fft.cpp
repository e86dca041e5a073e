/*
 * Wraps one FFTW real-to-complex plan: the constructor allocates and plans, run fills the input
 * and executes, and the destructor releases plan and buffers.
 */
#include "measure/real_fft.h"

#include <mutex>

namespace {

std::mutex planner;

}  // namespace

RealFft::RealFft(size_t points) : size(points), in(fftw_alloc_real(points)), out(fftw_alloc_complex(points / 2 + 1))
{
    const std::lock_guard<std::mutex> planning(planner);
    plan = fftw_plan_dft_r2c_1d(static_cast<int>(points), in, out, FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    {
        const std::lock_guard<std::mutex> planning(planner);
        fftw_destroy_plan(plan);
    }
    fftw_free(in);
    fftw_free(out);
}

void RealFft::run(const double* samples, size_t count, const std::vector<double>* weights)
{
    // weights needs an entry for each sample used, the lesser of count and size.
    for (size_t i = 0; i < size; ++i)
        in[i] = i < count ? samples[i] * (weights != nullptr ? (*weights)[i] : 1.0) : 0.0;
    fftw_execute(plan);
}

size_t powerOfTwoFrom(size_t n)
{
    // 5 gives 8; 0 and 1 give 1.
    size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}
