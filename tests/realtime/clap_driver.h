// The CLAP module's part in the real-time test (clap_driver.cpp).
#pragma once

#include "realtime/scenarios.h"

RealtimeFormat clapFormat();
