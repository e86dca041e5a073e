// The saved state (params/state.h) as the VST3 processor's setState and the
// controller's setComponentState read it from the host's IBStream: stateReadBlob,
// then stateValueClamped for each value. Any thread the host uses for the state
// call; nothing here holds a lock or keeps state.
#pragma once

#include "params/state.h"
#include "vst3/host.h"

// stateRead's failure result, the same on every platform.
inline constexpr tresult stateReadFailed = -1;

// Reads the whole host stream, from position 0 to its end whatever position the
// host left it at, into a new C-heap buffer that the caller frees; an empty stream
// gives a null buffer. *length is the stream's length as its tell reports it after
// a seek to the end. The stream is seeked and read, never counted or released.
// kResultOk, or stateReadFailed on any failed seek or tell, a failed allocation or a
// read that delivers another count than asked; then *buffer is null and the
// caller has nothing to free.
tresult stateRead(IBStream* stream, char** buffer, int64* length);

// The check every reader applies before it uses a state: a null stream, a failed
// stateRead, a length other than 8 and a NaN in either value are refused with
// kResultFalse, values untouched and nothing left allocated. On kResultOk values
// holds the blob's two floats as they were saved (infinities included).
tresult stateReadBlob(IBStream* stream, float (&values)[parameterCount]);
