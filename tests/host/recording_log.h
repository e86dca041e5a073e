// The recording module (recording_module.cpp) and its tests share this record:
// how the module is set to answer, and what it was asked. A test loads the
// module file itself (so that the record outlives the host's unloading), takes
// the record through recordingLog(), sets it up and reads the calls back.
#pragma once

// RecordingLog{} is the record of a module that answers as a plain plug-in
// does (IPluginFactory2 and connection points offered) and was asked nothing.
struct RecordingLog {
    // Set by the test.
    int entryRefuses = 0;   // ModuleEntry answers false
    int ownController = 0;  // the component is its own controller: no controller class
    int connects = 1;       // which objects offer IConnectionPoint: 0 none, 1 both, 2 the component alone
    int noFactory = 0;      // GetPluginFactory gives null
    int factory2 = 1;       // the factory offers IPluginFactory2 (sub-categories, vendor, version)
    // The one call that answers kResultFalse, named as in calls; or an interface
    // the component does not offer, as "component.IAudioProcessor".
    char refuse[64] = {};

    // Kept by the module.
    int entries = 0;         // ModuleEntry calls that said yes
    int exits = 0;           // ModuleExit calls
    int live = 0;            // objects made and not yet released for the last time
    int length = 0;          // of calls
    char calls[16384] = {};  // one line per call made on the module, in order
};

// The name the module exports its record under.
inline constexpr const char* recordingLogSymbol = "recordingLog";
