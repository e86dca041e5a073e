/*
 * Turns the settings of a run into those for one sample rate. Frequencies at or above half the
 * rate are refused first; then each notch not yet placed gets its values, in a copy, from a cache
 * guarded by a lock. The caller's settings stay unchanged, so the closing text has to be built
 * from the returned copy.
 */
#include "settings_at_rate.h"

#include <charconv>
#include <cstdio>

#include "chain.h"
#include "failure.h"

namespace {

void refuseAtOrAboveHalf(const std::string& given, double hz, double sampleRate)
{
    // The limit itself is refused: at 44100 Hz, 22050 Hz throws and 22049 Hz passes.
    if (hz >= sampleRate / 2.0)
        throw Failure(given, numberText(hz) + " Hz is at or above half the sample rate of " + numberText(sampleRate) +
                                 " Hz");
}

}  // namespace

void refuseUnreachableFrequencies(const PluginSettings& settings, double sampleRate)
{
    for (const std::vector<Assignment>& stage : settings.stages) {
        for (const Assignment& a : stage) {
            // A notch is judged by the frequency asked for, whatever its parameter's unit, because
            // settingsAt fills in its plain value only after this check.
            if (a.notchHz)
                refuseAtOrAboveHalf(a.given, *a.notchHz, sampleRate);
            else if (isHertz(a.unit))
                refuseAtOrAboveHalf(a.given, a.plain, sampleRate);
        }
    }
    for (const Automation& automation : settings.automation) {
        if (!isHertz(automation.unit))
            continue;
        for (const AutomationPoint& point : automation.points)
            refuseAtOrAboveHalf(automation.given, point.plain, sampleRate);
    }
}

namespace {

// What a placement depends on besides the effect and its state, which one run's
// settings share: the rate, the notch and the other values of its stage.
std::string keyOf(const std::vector<Assignment>& stage, const Assignment& notch, double sampleRate)
{
    // %a writes a double exactly, so values differing only in the last bit get different keys. A
    // 50 Hz notch on parameter 7 at 48000 Hz begins "0x1.77p+15 7 0x1.9p+5".
    char text[64];
    std::snprintf(text, sizeof text, "%a %u %a", sampleRate, notch.id, *notch.notchHz);
    std::string key = text;
    for (const Assignment& a : stage) {
        if (a.id != notch.id) {
            std::snprintf(text, sizeof text, " %u=%a", a.id, a.normalized);
            key += text;
        }
    }
    return key;
}

}  // namespace

Placement NotchPlacements::find(const PluginSettings& settings, const std::vector<Assignment>& stage,
                                const Assignment& notch, double sampleRate)
{
    const std::string key = keyOf(stage, notch, sampleRate);
    const std::lock_guard<std::mutex> placing(lock);
    auto known = placed.find(key);
    // When placeNotch throws, nothing is stored and the lock is released, so the next call with
    // this key tries again.
    if (known == placed.end())
        known = placed.emplace(key, placeNotch(settings, stage, notch, sampleRate)).first;
    return known->second;
}

PluginSettings settingsAt(const PluginSettings& settings, double sampleRate)
{
    refuseUnreachableFrequencies(settings, sampleRate);
    PluginSettings at = settings;
    for (std::vector<Assignment>& stage : at.stages) {
        for (Assignment& a : stage) {
            if (!a.notchHz || a.placed)
                continue;
            // The stage comes from the copy, so a second notch in it is keyed and placed with the
            // first one's new value.
            const Placement placement = settings.placements->find(settings, stage, a, sampleRate);
            a.normalized = placement.normalized;
            a.plain = placement.plain;
            a.placed = true;
        }
    }
    return at;
}

std::string placementsOf(const PluginSettings& placed)
{
    std::string text;
    // to_chars writes no terminating zero, so one byte is kept back for it.
    char value[64];
    for (const std::vector<Assignment>& stage : placed.stages) {
        for (const Assignment& a : stage) {
            if (!a.notchHz)
                continue;
            *std::to_chars(value, value + sizeof value - 1, a.plain).ptr = 0;
            text += (text.empty() ? "" : ", ") + a.title + "=" + value + (a.unit.empty() ? "" : " " + a.unit) +
                    " for the notch at " + numberText(*a.notchHz) + " Hz";
        }
    }
    return text;
}
