// The recording module as its tests see it: loaded by the test itself, so that
// its record lives on while the host library opens and closes it, and set
// afresh for each test.
#pragma once

#include <string>

#include "host/loaded_module.h"
#include "recording_log.h"

class Recording {
public:
    // Loads the module file and clears its record: every answer a plain
    // plug-in's (IPluginFactory2 and connection points offered), no calls.
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    RecordingLog& log() const { return *record; }
    // The calls since the last take, one a line; then forgets them.
    std::string takeCalls();

    static const char* bundle();  // the recording.vst3 directory
    static const char* file();    // the module file inside it

private:
    LoadedModule own;
    RecordingLog* record = nullptr;
};
