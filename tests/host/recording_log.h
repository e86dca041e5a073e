// The recording module (recording_module.cpp) and its tests share this record:
// how the module is set to answer, and what it was asked. A test loads the
// module file itself (so that the record outlives the host's unloading), takes
// the record through recordingLog(), sets it up and reads the calls back.
#pragma once

struct RecordingLog {
    // Set by the test.
    int entryRefuses;    // ModuleEntry answers false
    int ownController;   // the component is its own controller: no controller class
    int connects;        // which objects offer IConnectionPoint: 0 none, 1 both, 2 the component alone
    int noFactory;       // GetPluginFactory gives null
    int factory2;        // the factory offers IPluginFactory2 (sub-categories, vendor, version)
    // The one call that answers kResultFalse, named as in calls; or an interface
    // the component does not offer, as "component.IAudioProcessor".
    char refuse[64];

    // Kept by the module.
    int entries;         // ModuleEntry calls that said yes
    int exits;           // ModuleExit calls
    int live;            // objects made and not yet released for the last time
    int length;          // of calls
    char calls[16384];   // one line per call made on the module, in order
};

// The name the module exports its record under.
inline constexpr const char* recordingLogSymbol = "recordingLog";
