// A byte stream in memory, as a host hands one to getState, setState and
// setComponentState: it grows as the plug-in writes, reads on from where the
// last call left off and seeks anywhere within what it holds. The host owns it
// and keeps it for the length of the call; its reference count is not kept.
#pragma once

#include <vector>

#include "vst3/host.h"

struct HostStream {
    const IBStreamVtbl* vtbl;
    std::vector<unsigned char> bytes;
    int64 position;
};

// An empty stream, or one holding bytes; positioned at 0.
void hostStreamInit(HostStream& stream, std::vector<unsigned char> bytes = {});
IBStream* asStream(HostStream& stream);
