#include "measure/notch_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "dsp/notch_engine.h"

namespace {

// The prewarp's inversion settles within a few steps (its tangent is within a
// percent of the true one); these many at most.
constexpr int inversionSteps = 8;
// The search beside the crossing goes on over the floats whose notch lies at
// most this many times the gap across the crossing from the frequency: the
// tangent's step on either side, whose values ripple by far less than a gap.
constexpr double stepsBeside = 2.0;
// At most these many floats on each side (the steps are a few thousand floats
// long at the lowest Cutoffs and the highest rates).
constexpr uint32_t longestScan = 1u << 17;

// Positive floats in order are their bit patterns in order, so a float's
// neighbours are the patterns next to its own.
uint32_t bitsOf(float value)
{
    return std::bit_cast<uint32_t>(value);
}

class Floats {
public:
    Floats(double hz, double sampleRate, float lowest, float highest)
        : target(hz), rate(sampleRate), lo(bitsOf(lowest)), hi(bitsOf(highest))
    {
    }

    std::optional<ModelledNotch> nearest()
    {
        const uint32_t start = inverted();
        uint32_t below = 0, above = 0;
        if (!crossing(start, below, above))
            return std::nullopt;
        const double gap = notchAt(above) - notchAt(below);
        ModelledNotch best{std::bit_cast<float>(above), notchAt(above)};
        scan(best, above, 1, gap);
        scan(best, below, -1, gap);
        return best;
    }

private:
    double notchAt(uint32_t bits) const { return modelNotchHz(std::bit_cast<float>(bits), rate); }

    uint32_t clamped(double cutoff) const
    {
        return std::clamp(bitsOf(static_cast<float>(cutoff)), lo, hi);
    }

    // The Cutoff scaled by the target over its notch, until it stays: the
    // prewarp inverted, to within a step of the tangent.
    uint32_t inverted() const
    {
        uint32_t c = clamped(target);
        for (int step = 0; step < inversionSteps; ++step) {
            const double cutoff = std::bit_cast<float>(c);
            const uint32_t next = clamped(cutoff * target / notchAt(c));
            if (next == c)
                break;
            c = next;
        }
        return c;
    }

    // Two neighbouring floats, below with its notch under the target and above
    // (the next float) with its notch at or over it; false when the range has
    // none. Steps outward from start, doubling, and halves the bracket found.
    bool crossing(uint32_t start, uint32_t& below, uint32_t& above) const
    {
        const bool up = notchAt(start) < target;
        uint32_t near = start, far = start;
        for (uint32_t step = 1; (notchAt(far) < target) == up; step *= 2) {
            if (far == (up ? hi : lo))
                return false;
            near = far;
            far = up ? hi - far > step ? far + step : hi : far - lo > step ? far - step : lo;
        }
        while ((far > near ? far - near : near - far) > 1) {
            const auto middle = static_cast<uint32_t>((uint64_t{near} + far) / 2);
            ((notchAt(middle) < target) == up ? near : far) = middle;
        }
        below = up ? near : far;
        above = up ? far : near;
        return true;
    }

    // Keeps in best the nearest of the floats from start on in direction (1 up,
    // -1 down) while their notch lies no further beyond the target than
    // stepsBeside gaps.
    void scan(ModelledNotch& best, uint32_t start, int direction, double gap) const
    {
        for (uint32_t c = start, n = 0; c >= lo && c <= hi && n < longestScan; c += static_cast<uint32_t>(direction), ++n) {
            const double hz = notchAt(c);
            if ((hz - target) * direction > stepsBeside * gap)
                break;
            if (std::fabs(hz - target) < std::fabs(best.hz - target))
                best = {std::bit_cast<float>(c), hz};
        }
    }

    const double target;
    const double rate;
    const uint32_t lo, hi;
};

}  // namespace

double modelNotchHz(float cutoff, double sampleRate)
{
    NotchEngine engine;
    engineInit(engine);
    engineSetParameter(engine, 0, cutoff);
    engineSetSampleRate(engine, static_cast<float>(sampleRate));
    engineReset(engine);
    return sampleRate / std::numbers::pi * std::atan(static_cast<double>(engine.filterCoeffs.integratorGain));
}

std::optional<ModelledNotch> modelCutoffNearest(double hz, double sampleRate, float lowest, float highest)
{
    return Floats(hz, sampleRate, lowest, highest).nearest();
}
