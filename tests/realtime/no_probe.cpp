// The probe's window for the drivers in a program without the probe: the lock
// tests drive the plug-ins through the same drivers in every Linux build, the
// sanitizer builds among them, where nothing is interposed and nothing counted.
#include "realtime/probe_calls.h"

void probeEnter() {}
void probeLeave() {}
long probeCallsOf(int) { return 0; }
