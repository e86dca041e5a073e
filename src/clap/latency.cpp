// The latency extension: the filter's output is not delayed. Main thread.
#include "clap/instance.h"

// [main thread, activating or active]
static uint32_t clapLatencyGet(const clap_plugin_t*)
{
    return 0;
}

constexpr clap_plugin_latency_t clapLatencyTable = {
    .get = clapLatencyGet,
};
