// Dither for integer outputs: the filtered samples are floats, and rounding them
// to 24 bits or fewer leaves an error that follows the signal, heard as
// distortion on quiet passages. Triangular (TPDF) noise of one step either way,
// added before the rounding, makes the error a steady noise instead.
#pragma once

#include <cstdint>

class Dither {
public:
    // Noise for an output of bits bits when on and it has 24 bits or fewer;
    // else next() is always 0.
    Dither(int bits, bool on) : active(on && bits > 0 && bits <= 24) {}
    // The noise for the next sample, in steps of the output: the difference of
    // two uniform values, triangular from one step below to one step above. The
    // same noise for every file: an output is the same bits each time it is made.
    double next();

private:
    uint32_t uniform();

    bool active;
    uint64_t state = 0x853c49e6748fea9bu;
};
