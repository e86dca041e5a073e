// Dither for integer outputs: the filtered samples are floats, and rounding them
// to 24 bits or fewer leaves an error that follows the signal, heard as
// distortion on quiet passages. Triangular (TPDF) noise of one step either way,
// added before libsndfile rounds, makes the error a steady noise instead.
#pragma once

#include <cstddef>
#include <cstdint>

class Dither {
public:
    // Dithers for the libsndfile format of the output when on and the format
    // stores linear integers of 24 bits or fewer; else apply() does nothing.
    Dither(int format, bool on);
    bool active() const { return step > 0.0; }
    // Adds the noise to count samples in place. The same noise for every file:
    // an output is the same bits each time it is made.
    void apply(float* samples, size_t count);

private:
    uint32_t next();

    double step = 0.0;  // one step of the output, in libsndfile's full scale of 1
    uint64_t state = 0x853c49e6748fea9bu;
};
