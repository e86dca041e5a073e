// The state extension: the same 8-byte blob as the VST3 processor's state (the
// plain values of Cutoff and Q, little-endian binary32), so a project saved
// through either format loads through the other with the same sound. Main
// thread, also while the audio thread processes: the values cross over the
// core's exchange (instance/exchange.h), and the streams are read and written
// without the lock.
#include "clap/instance.h"
#include "instance/exchange.h"

// Streams may move fewer bytes per call than asked. A call that reports an
// error, moves nothing or claims more than it was asked for ends the loop:
// counting on such a host would loop forever or run past the buffer.
static bool writeAll(const clap_ostream_t* stream, const unsigned char* bytes, uint64_t size)
{
    for (uint64_t done = 0; done < size;) {
        const int64_t written = stream->write(stream, bytes + done, size - done);
        if (written <= 0 || static_cast<uint64_t>(written) > size - done)
            return false;
        done += static_cast<uint64_t>(written);
    }
    return true;
}

// Reads until the stream ends or size bytes are in; the count read, or -1 on an
// error.
static int64_t readUpTo(const clap_istream_t* stream, unsigned char* bytes, uint64_t size)
{
    uint64_t done = 0;
    while (done < size) {
        const int64_t read = stream->read(stream, bytes + done, size - done);
        if (read == 0)
            break;
        if (read < 0 || static_cast<uint64_t>(read) > size - done)
            return -1;
        done += static_cast<uint64_t>(read);
    }
    return static_cast<int64_t>(done);
}

// [main thread, initialised]
static bool clapStateSave(const clap_plugin_t* self, const clap_ostream_t* stream)
{
    if (stream == nullptr)
        return false;
    unsigned char blob[stateBlobSize];
    coreSaveBlob(clapPluginOf(self)->core, blob);
    return writeAll(stream, blob, sizeof blob);
}

// [main thread, initialised]
// The VST3 reader's refusals: an empty stream, any length but 8 and a NaN in
// either value; infinities and values out of range are clamped. One byte more
// than a blob is asked for, so a longer stream shows as one without reading it
// to its end. A refusal changes nothing.
static bool clapStateLoad(const clap_plugin_t* self, const clap_istream_t* stream)
{
    if (stream == nullptr)
        return false;
    unsigned char bytes[stateBlobSize + 1];
    const int64_t length = readUpTo(stream, bytes, sizeof bytes);
    return coreLoadBlob(clapPluginOf(self)->core, bytes, length);
}

constexpr clap_plugin_state_t clapStateTable = {
    .save = clapStateSave,
    .load = clapStateLoad,
};
