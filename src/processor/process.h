// IAudioProcessor's process: one block of audio on the host's audio thread.
#pragma once

#include "vst3/component.h"

// [audio thread, active]
// Takes in parameter changes ahead of the block and after it, and in between
// filters the first input channel into the first output channel, or writes
// silence while the buses are not both active. Never waits, never allocates,
// always kResultOk.
tresult pluginProcess(IAudioProcessor* self, ProcessData* data);
