#include "measure/notch_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "measure/impulse_response.h"
#include "measure/measured_notches.h"
#include "measure/notch_model.h"
#include "messages/failure.h"
#include "messages/number_text.h"
#include "plugin/chain.h"

namespace {

// The first steps follow the measured notch in proportion (a notch lies near
// its frequency parameter's value), so that few instances are measured; these
// many at most, before halving the bracket takes over.
constexpr int proportionalSteps = 6;
// Halving stops when the bracket is this narrow in normalised values: far below
// the resolution of the plug-in's own arithmetic (a float's is about 1e-8 for
// a logarithmic Cutoff), near that of the normalised values themselves.
constexpr double narrowestBracket = 0x1p-44;
// Which side of a frequency a notch lies on, from the magnitude this far
// (relative) on either side of it.
constexpr double sideStep = 1e-7;
// A modelled notch is taken when the measured one lies where the model puts it:
// the measured offset from the frequency off the modelled one by no more than
// a tenth of it, plus a ten-millionth of the frequency (about a float's
// resolution, below which the plug-in's own rounding decides).
constexpr double offsetAgreement = 0.1;
constexpr double offsetResolution = 1e-7;

// One instance measured: the parameter's normalised value and its impulse
// response.
struct Trial {
    double normalized;
    std::vector<double> impulse;
};

class NotchSearch {
public:
    NotchSearch(const PluginSettings& settings, const std::vector<Assignment>& stage, const Assignment& placing,
                double sampleRate, NotchModel notchModel)
        : notch(placing), rate(sampleRate), target(*placing.notchHz), model(notchModel)
    {
        measured.effect = settings.effect;
        measured.hasState = settings.hasState;
        measured.state = settings.state;
        measured.blockSize = settings.blockSize;
        measured.stages = {stage};
        for (size_t i = 0; i < stage.size(); ++i) {
            if (stage[i].id == notch.id)
                slot = i;
        }
        std::string error;
        converter = settings.effect->instantiate(error);
        if (converter == nullptr)
            throw Failure("the plug-in", error);
        for (const EffectParameter& p : converter->parameters()) {
            if (p.id == notch.id)
                parameter = p;
        }
        steps = parameter.steps;
    }

    Placement place()
    {
        if (const std::optional<Placement> modelled = fromModel())
            return *modelled;
        return byMeasurement();
    }

private:
    // The Cutoff the model puts nearest (notch_model.h), measured on a real
    // instance: nothing when the plug-in's notch is not where the model says.
    std::optional<Placement> fromModel()
    {
        if (steps > 0)
            return std::nullopt;
        const std::optional<ModelledNotch> nearest =
            model(target, rate, static_cast<float>(std::min(parameter.lowest, parameter.highest)),
                  static_cast<float>(std::max(parameter.lowest, parameter.highest)));
        if (!nearest)
            return std::nullopt;
        const double given = shortestText(nearest->cutoff);
        const double normalized = converter->normalizedOf(notch.id, given);
        if (!(normalized >= 0.0 && normalized <= 1.0))
            return std::nullopt;
        const double offset = offsetFromNotch(trial(normalized).impulse, target, rate);
        const double modelled = target - nearest->hz;
        if (!(std::fabs(offset - modelled) <= offsetAgreement * std::fabs(modelled) + offsetResolution * target))
            return std::nullopt;
        return Placement{normalized, given, nearest->hz};
    }

    // The shortest text of 6 digits or more whose value is the float cutoff,
    // well inside the values that round to it, so that the plug-in's own
    // conversions of the text (a logarithm and its exponential) land on it too.
    static double shortestText(float cutoff)
    {
        for (int digits = 6; digits <= 9; ++digits) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(cutoff));
            const double value = std::strtod(text, nullptr);
            if (static_cast<float>(value * (1.0 - 1e-12)) == cutoff && static_cast<float>(value * (1.0 + 1e-12)) == cutoff)
                return value;
        }
        return cutoff;
    }

    // The value found by measurement alone, for a plug-in whatever it does: the
    // bracket of values whose notches lie on either side of the target, halved
    // until it is as narrow as the parameter's values, and of its two ends the
    // one whose notch lies nearer.
    Placement byMeasurement()
    {
        bracket();
        while (!narrow()) {
            Trial middle = trial(snapped((lo->normalized + hi->normalized) / 2.0));
            if (middle.normalized == lo->normalized || middle.normalized == hi->normalized)
                break;
            (below(middle) ? lo : hi) = std::move(middle);
        }
        const double low = centreOf(*lo), high = centreOf(*hi);
        const bool lower = target - low <= high - target;
        const Trial& chosen = lower ? *lo : *hi;
        return named(chosen, inside(chosen, lower ? -1.0 : 1.0), lower ? low : high);
    }

    // Finds values on both sides of the target: lo with its notch below, hi
    // with its notch at or above. Proportional steps first; should they not
    // get there, steps outward, doubling, to the end of the range.
    void bracket()
    {
        double normalized = snapped(std::clamp(converter->normalizedOf(notch.id, target), 0.0, 1.0));
        for (int step = 0; step < proportionalSteps; ++step) {
            const double centre = keep(trial(normalized));
            const double next = snapped(std::clamp(
                converter->normalizedOf(notch.id, converter->plainOf(notch.id, normalized) * target / centre), 0.0, 1.0));
            if ((lo && hi && !(next > lo->normalized && next < hi->normalized)) || next == normalized)
                break;
            normalized = next;
        }
        for (double outward = steps > 0 ? 1.0 / steps : 1e-6; !(lo && hi); outward *= 2.0) {
            const bool up = lo.has_value();
            const double from = up ? lo->normalized : hi->normalized;
            const double end = up ? 1.0 : 0.0;
            if (from == end)
                throw Failure(notch.given, "at " + numberText(rate) + " Hz the notch lies no " + (up ? "higher" : "lower") +
                                               " than " + numberText(centreOf(up ? *lo : *hi)) + " Hz, at " + notch.title +
                                               "=" + numberText(converter->plainOf(notch.id, end)) +
                                               (notch.unit.empty() ? "" : " " + notch.unit));
            keep(trial(snapped(std::clamp(from + (up ? outward : -outward), 0.0, 1.0))));
        }
    }

    // Keeps a trial as an end of the bracket where it narrows it, and returns
    // its notch's frequency.
    double keep(Trial t)
    {
        const double centre = centreOf(t);
        const bool fits = (!lo || t.normalized > lo->normalized) && (!hi || t.normalized < hi->normalized);
        if (fits)
            (centre < target ? lo : hi) = std::move(t);
        return centre;
    }

    // A value the plug-in takes as it takes the chosen one, well inside the
    // values it takes so (for a plug-in that holds its values in floats, the
    // span of one float): the chosen one lies at the span's edge, where the
    // bracket closed, and a value given as text should not fall over it.
    // Steps away from the edge, doubling, while the plug-in does the same.
    double inside(const Trial& chosen, double away)
    {
        if (steps > 0)
            return chosen.normalized;
        double same = chosen.normalized;
        for (double step = narrowestBracket; step < 1.0; step *= 2.0) {
            const double further = std::clamp(chosen.normalized + away * step, 0.0, 1.0);
            if (further == same || trial(further).impulse != chosen.impulse)
                break;
            same = further;
        }
        return (chosen.normalized + same) / 2.0;
    }

    // The placement at the shortest text of the parameter's plain value that
    // the plug-in takes as it takes the chosen value, so that the value the
    // closing line names, given with --set, does just what the notch did.
    Placement named(const Trial& chosen, double normalized, double centre)
    {
        const double plain = plainGiving(normalized);
        for (int digits = 6; digits <= 17; ++digits) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*g", digits, plain);
            const double given = std::strtod(text, nullptr);
            const double back = snapped(converter->normalizedOf(notch.id, given));
            if (back >= 0.0 && back <= 1.0 && trial(back).impulse == chosen.impulse)
                return {back, given, centre};
        }
        return {normalized, plain, centre};
    }

    // The plain value that --set turns into normalized, found through the
    // conversion --set uses: a format's own plainOf may give the value of a
    // rounded text ("50.00" for 50.0092).
    double plainGiving(double normalized)
    {
        double low = std::min(parameter.lowest, parameter.highest), high = std::max(parameter.lowest, parameter.highest);
        const bool rising = parameter.highest >= parameter.lowest;
        while (std::nextafter(low, high) < high) {
            const double middle = low + (high - low) / 2.0;
            if ((converter->normalizedOf(notch.id, middle) < normalized) == rising)
                low = middle;
            else
                high = middle;
        }
        return high;
    }

    bool narrow() const
    {
        const double width = hi->normalized - lo->normalized;
        return steps > 0 ? width * steps <= 1.0 + 1e-9 : width <= narrowestBracket;
    }

    double snapped(double normalized) const
    {
        return steps > 0 ? std::round(normalized * steps) / steps : normalized;
    }

    Trial trial(double normalized)
    {
        measured.stages[0][slot].normalized = normalized;
        measured.stages[0][slot].placed = true;
        return {normalized, impulseResponse(measured, rate)};
    }

    double centreOf(const Trial& t) const
    {
        const std::vector<Notch> notches = notchesOf(t.impulse, rate);
        if (notches.empty())
            throw Failure(notch.given, "the plug-in's response shows no notch to place");
        return notchNearest(notches, target).hz;
    }

    // Whether the notch lies below the target: where it does, the magnitude
    // rises through the target.
    bool below(const Trial& t) const
    {
        return std::abs(responseAt(t.impulse, target * (1.0 + sideStep), rate)) >
               std::abs(responseAt(t.impulse, target * (1.0 - sideStep), rate));
    }

    const Assignment& notch;
    const double rate;
    const double target;
    const NotchModel model;
    PluginSettings measured;
    size_t slot = 0;
    EffectParameter parameter{};
    int32_t steps = 0;
    std::unique_ptr<EffectInstance> converter;
    std::optional<Trial> lo, hi;
};

}  // namespace

Placement placeNotch(const PluginSettings& settings, const std::vector<Assignment>& stage, const Assignment& notch,
                     double sampleRate, NotchModel model)
{
    return NotchSearch(settings, stage, notch, sampleRate, model).place();
}
