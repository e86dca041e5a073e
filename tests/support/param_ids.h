// The plug-in's parameter IDs as a host knows them. Saved projects and
// automation lanes hold them, so the tests write them out instead of taking them
// from the plug-in's own tables.
#pragma once

#include "vst3/host.h"

inline constexpr ParamID cutoffId = 0x6A566FCD;
inline constexpr ParamID qId = 113;
