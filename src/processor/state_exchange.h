// Saving and restoring the processor's state: IComponent's setState and getState.
// Any thread the host chooses, also while process runs on the audio thread; each
// waits for syncLock with a yield, and holds it only for a few copies.
#pragma once

#include "vst3/component.h"

// [any thread, initialised, also while process runs]
// Reads and checks the host's 8-byte blob and hands the clamped values to the
// audio side, which applies them at its next intake. kResultFalse, with nothing
// changed, for a null stream or a refused blob.
tresult pluginSetState(IComponent* self, IBStream* stream);
// [any thread, initialised, also while process runs]
// Writes the exchanged values as the 8-byte blob in one write. kResultFalse for a
// null stream, a failed allocation or a write that reports other than 8 bytes.
tresult pluginGetState(IComponent* self, IBStream* stream);
