// The LV2 module's part in the real-time test (lv2_driver.cpp).
#pragma once

#include "realtime/scenarios.h"

RealtimeFormat lv2Format();
