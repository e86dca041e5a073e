// The module's one entry point: hosts find the plug-in by its URI in the
// bundle's Turtle, load the binary and ask lv2_descriptor for it by index.
#include <lv2/core/lv2.h>

#include "lv2/bundle_data.h"
#include "lv2/instance.h"

static constexpr LV2_Descriptor lv2DescriptorQuillmere = {
    .URI = lv2PluginUri,
    .instantiate = lv2Instantiate,
    .connect_port = lv2ConnectPort,
    .activate = lv2Activate,
    .run = lv2Run,
    .deactivate = lv2Deactivate,
    .cleanup = lv2Cleanup,
    .extension_data = lv2ExtensionData,
};

// [any thread, any state]
// Index 0 is the plug-in, every other index null.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &lv2DescriptorQuillmere : nullptr;
}
