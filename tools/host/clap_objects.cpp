/*
 * Holds the objects a host hands to a CLAP plug-in: the host record, the list of input events, the
 * sink for output events and the two state streams. Each is a C struct of function pointers inside
 * a larger record. A callback receives the address of the struct and finds the record from the
 * struct's offset in it, which is why ctx stays null. An object's init function must run before
 * the plug-in sees it.
 */
#include "host/clap_objects.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "quillmere/record.h"

// The plug-in calls each object through a pointer to const; the record behind it
// is the host's own.
template <class Record, class Struct>
static Record& recordBehind(const Struct* self, std::size_t offset)
{
    // offset must be that of the field self points to, or the reference leads to the wrong memory.
    return *recordOf<Record>(const_cast<Struct*>(self), offset);
}

// ---------------------------------------------------------------------------
// ClapHost

static ClapHost& hostOf(const clap_host_t* self)
{
    return recordBehind<ClapHost>(self, offsetof(ClapHost, host));
}

static const void* hostGetExtension(const clap_host_t* self, const char*)
{
    // Null to every query tells the plug-in that this host offers no extensions; the queries are
    // just counted.
    ++hostOf(self).extensionQueries;
    return nullptr;
}

static void hostRequestRestart(const clap_host_t* self)
{
    ++hostOf(self).restartRequests;
}

static void hostRequestProcess(const clap_host_t* self)
{
    ++hostOf(self).processRequests;
}

static void hostRequestCallback(const clap_host_t* self)
{
    ++hostOf(self).callbackRequests;
}

void clapHostInit(ClapHost& host)
{
    host = {};
    host.host = {
        .clap_version = CLAP_VERSION,
        .host_data = nullptr,
        .name = "quillmere host library",
        .vendor = "Corvanel",
        .url = "",
        .version = "1",
        .get_extension = hostGetExtension,
        .request_restart = hostRequestRestart,
        .request_process = hostRequestProcess,
        .request_callback = hostRequestCallback,
    };
}

// ---------------------------------------------------------------------------
// ClapEvents

static const ClapEvents& eventsOf(const clap_input_events_t* self)
{
    return recordBehind<const ClapEvents>(self, offsetof(ClapEvents, list));
}

static uint32_t eventsSize(const clap_input_events_t* self)
{
    return static_cast<uint32_t>(eventsOf(self).starts.size());
}

static const clap_event_header_t* eventsGet(const clap_input_events_t* self, uint32_t index)
{
    const ClapEvents& events = eventsOf(self);
    if (index >= events.starts.size())
        return nullptr;
    // index follows time order through starts, not the order in storage. The pointer holds until
    // the next add or clear, since storage may move when it grows.
    return reinterpret_cast<const clap_event_header_t*>(events.storage.data() + events.starts[index]);
}

void clapEventsInit(ClapEvents& events)
{
    events.list = {.ctx = nullptr, .size = eventsSize, .get = eventsGet};
    clapEventsClear(events);
}

void clapEventsClear(ClapEvents& events)
{
    events.storage.clear();
    events.starts.clear();
}

static uint32_t timeAt(const ClapEvents& events, std::size_t start)
{
    // start is an offset rather than a pointer, so it stays right when storage grows.
    return reinterpret_cast<const clap_event_header_t*>(events.storage.data() + start)->time;
}

void clapEventsAdd(ClapEvents& events, const clap_event_header_t& event)
{
    // At least a whole header is copied, even if size says less. Storage grows in units of 8
    // bytes, which keeps events aligned: 20 bytes take (20 + 7) / 8 = 3 units. event must be the
    // head of a full event of its stated size.
    const std::size_t size = std::max<std::size_t>(event.size, sizeof event);
    const std::size_t start = events.storage.size();
    events.storage.resize(start + (size + 7) / 8);
    std::memcpy(events.storage.data() + start, &event, size);
    // CLAP wants events sorted by time. upper_bound puts a new one after those of equal time: with
    // times 0 and 32 held, another 0 goes between them, so the later of two settings at one frame
    // is applied last.
    auto at = std::upper_bound(events.starts.begin(), events.starts.end(), event.time,
                               [&events](uint32_t time, std::size_t s) { return time < timeAt(events, s); });
    events.starts.insert(at, start);
}

void clapEventsAddParamValue(ClapEvents& events, clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t event{};
    event.header = {.size = sizeof event, .time = time, .space_id = CLAP_CORE_EVENT_SPACE_ID,
                    .type = CLAP_EVENT_PARAM_VALUE, .flags = 0};
    event.param_id = id;
    event.cookie = nullptr;
    // In CLAP, -1 here and below is a wildcard: the value is for the whole plug-in and not for one
    // note, port, channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    // The header is the first member and its size covers the whole event, so the copy takes the
    // value along.
    clapEventsAdd(events, event.header);
}

// ---------------------------------------------------------------------------
// ClapEventSink

static bool sinkTryPush(const clap_output_events_t* self, const clap_event_header_t*)
{
    // The event is counted and dropped; true tells the plug-in it was taken.
    ++recordBehind<ClapEventSink>(self, offsetof(ClapEventSink, list)).pushed;
    return true;
}

void clapEventSinkInit(ClapEventSink& sink)
{
    sink.list = {.ctx = nullptr, .try_push = sinkTryPush};
    sink.pushed = 0;
}

// ---------------------------------------------------------------------------
// The streams

// How much one call moves: what is asked for, at most chunk when set.
static std::size_t callSize(uint64_t asked, std::size_t chunk)
{
    // With chunk 4, a request for 10 bytes moves 4; with chunk 0 it moves 10.
    return chunk != 0 && asked > chunk ? chunk : static_cast<std::size_t>(asked);
}

static int64_t inStreamRead(const clap_istream_t* self, void* buffer, uint64_t size)
{
    ClapInStream& s = recordBehind<ClapInStream>(self, offsetof(ClapInStream, stream));
    ++s.calls;
    // position stays within the size, so the subtraction cannot wrap. Ten bytes read with chunk 4
    // arrive as 4, 4 and 2, and then 0, CLAP's sign for the end of the stream.
    const std::size_t n = std::min(callSize(size, s.chunk), s.bytes.size() - s.position);
    if (n > 0)
        std::memcpy(buffer, s.bytes.data() + s.position, n);
    s.position += n;
    return static_cast<int64_t>(n);
}

void clapInStreamInit(ClapInStream& stream, std::vector<unsigned char> bytes, std::size_t chunk)
{
    stream.stream = {.ctx = nullptr, .read = inStreamRead};
    stream.bytes = std::move(bytes);
    stream.position = 0;
    stream.chunk = chunk;
    stream.calls = 0;
}

static int64_t outStreamWrite(const clap_ostream_t* self, const void* buffer, uint64_t size)
{
    ClapOutStream& s = recordBehind<ClapOutStream>(self, offsetof(ClapOutStream, stream));
    ++s.calls;
    // This may be less than was asked, and the plug-in must then write the rest in further calls.
    const std::size_t n = callSize(size, s.chunk);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    try {
        s.bytes.insert(s.bytes.end(), bytes, bytes + n);
    } catch (const std::bad_alloc&) {
        return -1;  // nothing may be thrown back into the plug-in
    }
    return static_cast<int64_t>(n);
}

void clapOutStreamInit(ClapOutStream& stream, std::size_t chunk)
{
    stream.stream = {.ctx = nullptr, .write = outStreamWrite};
    stream.bytes.clear();
    stream.chunk = chunk;
    stream.calls = 0;
}
