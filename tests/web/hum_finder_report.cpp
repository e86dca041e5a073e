// quillmere-render's hum finder (tools/render/measure/hum_finder.h) on a file,
// every number at full precision, for the page's test of its port: the JSON of
// `quillmere-render hum --json` gives the levels to 0.1 dB, and the two
// finders should agree far closer than that.
//
//   web_hum_finder FILE
//
// prints "found SECONDS FUNDAMENTAL" (found 1 or 0, the fundamental the best
// candidate's when none is found), then one line a harmonic, "NUMBER HZ LEVEL
// NOTCH", each number as the shortest text that gives its double back.
#include <cstdio>
#include <exception>

#include "measure/hum_finder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_hum_finder FILE\n");
        return 2;
    }
    try {
        AudioInput in(argv[1]);
        const HumReport hum = findHum(humSpectrumOf(in));
        std::printf("%d %.17g %.17g\n", hum.found ? 1 : 0, hum.seconds, hum.fundamentalHz);
        for (const HumHarmonic& h : hum.harmonics)
            std::printf("%d %.17g %.17g %d\n", h.number, h.hz, h.levelDb, h.notch ? 1 : 0);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "web_hum_finder: %s\n", failure.what());
        return 1;
    }
    return 0;
}
