// A notch placed from the plug-in's own arithmetic is taken only where a real
// instance shows it there: for a plug-in unlike the model, the value comes from
// measurement alone.
#include <gtest/gtest.h>

#include "measure/notch_placement.h"
#include "plugin/open_plugin.h"

namespace {

// A model of another plug-in: its Cutoff three thousandths above the nearest
// one, and the real model's notch for it.
std::optional<ModelledNotch> modelOfAnother(double hz, double sampleRate, float lowest, float highest)
{
    std::optional<ModelledNotch> nearest = modelCutoffNearest(hz, sampleRate, lowest, highest);
    if (nearest)
        nearest->cutoff *= 1.003f;
    return nearest;
}

std::optional<ModelledNotch> noModel(double, double, float, float)
{
    return std::nullopt;
}

// At 1 kHz and 44.1 kHz, measurement alone ends on 1003.47705, whose notch
// lies a little further off than that of 1003.4771, the model's.
TEST(RenderNotchPlacement, AModelThePlugInDoesNotFollowIsLeftForMeasurement)
{
    OpenPlugin plugin(QM_VST3_MODULE, "vst3");
    const PluginSettings settings = baseSettings(plugin, "", 512);
    const std::vector<Assignment> stage = plugin.values({"--stage", "notch=1000,Q=10"});
    const Assignment& notch = stage[0];
    constexpr double sampleRate = 44100.0;

    const Placement modelled = placeNotch(settings, stage, notch, sampleRate);
    const Placement measured = placeNotch(settings, stage, notch, sampleRate, noModel);
    const Placement another = placeNotch(settings, stage, notch, sampleRate, modelOfAnother);
    EXPECT_EQ(modelled.plain, 1003.4771);
    EXPECT_EQ(measured.plain, 1003.47705);
    EXPECT_EQ(another.normalized, measured.normalized);
    EXPECT_EQ(another.plain, measured.plain);
}

}  // namespace
