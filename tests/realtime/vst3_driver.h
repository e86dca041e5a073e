// The VST3 module's part in the real-time test (vst3_driver.cpp).
#pragma once

#include "realtime/scenarios.h"

RealtimeFormat vst3Format();
