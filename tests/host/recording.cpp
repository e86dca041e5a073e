/*
 * Loads the recording module's file, fetches its record through the symbol it exports and resets
 * it, then lets tests drain the recorded calls; the record can be reached only until the
 * destructor gives up this load.
 */
#include "recording.h"

#include <cstdlib>
#include <cstring>

Recording::Recording()
{
    if (!loadModule(file(), own))
        std::abort();  // the build made it; nothing here can go on without it
    record = reinterpret_cast<RecordingLog* (*)()>(moduleSymbol(own, recordingLogSymbol))();
    *record = RecordingLog{};
}

Recording::~Recording()
{
    unloadModule(own);
}

std::string Recording::takeCalls()
{
    std::string calls(record->calls, static_cast<size_t>(record->length));
    record->length = 0;
    record->calls[0] = '\0';
    return calls;
}

const char* Recording::bundle()
{
    return QM_RECORDING_BUNDLE;
}

const char* Recording::file()
{
    return QM_RECORDING_BUNDLE "/" QM_RECORDING_IN_BUNDLE;
}
