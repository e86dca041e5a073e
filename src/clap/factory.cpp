// The plug-in factory and the descriptor of its one plug-in, with the product's
// name, vendor, URL and version (quillmere/product.h), as every format states
// them. Constant; any thread, also concurrently.
#include <string.h>

#include "clap/instance.h"
#include "clap/plugin_factory.h"
#include "quillmere/product.h"

namespace {

constexpr const char* features[] = {
    CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
    CLAP_PLUGIN_FEATURE_FILTER,
    CLAP_PLUGIN_FEATURE_MONO,
    nullptr,
};

}  // namespace

constexpr clap_plugin_descriptor_t clapDescriptor = {
    .clap_version = CLAP_VERSION,
    .id = "example.corvanel.quillmere",
    .name = QM_PRODUCT_NAME,
    .vendor = QM_VENDOR,
    .url = QM_VENDOR_URL,
    .manual_url = "",
    .support_url = "",
    .version = QM_VERSION,
    .description = "A notch filter for one audio channel, with automatable cutoff and Q",
    .features = features,
};

// [any thread, initialised]
static uint32_t factoryGetPluginCount(const clap_plugin_factory_t*)
{
    return 1;
}

// [any thread, initialised]
static const clap_plugin_descriptor_t* factoryGetPluginDescriptor(const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &clapDescriptor : nullptr;
}

// [any thread, initialised]
// The id must match exactly, and the host must speak a compatible version and
// be there to hold: it is kept until destroy.
static const clap_plugin_t* factoryCreatePlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                                const char* id)
{
    if (host == nullptr || id == nullptr || strcmp(id, clapDescriptor.id) != 0 ||
        !clap_version_is_compatible(host->clap_version))
        return nullptr;
    return clapPluginCreate(host);
}

constexpr clap_plugin_factory_t clapFactory = {
    .get_plugin_count = factoryGetPluginCount,
    .get_plugin_descriptor = factoryGetPluginDescriptor,
    .create_plugin = factoryCreatePlugin,
};
