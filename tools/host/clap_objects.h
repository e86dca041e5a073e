// The objects a CLAP host hands the plug-in: the host record itself, the
// events of a block, the list the plug-in may push events to, and the byte
// streams of a saved state. Each is a record that begins with the CLAP struct
// the plug-in calls, so that every function steps back to it with recordOf.
// The host owns them; the plug-in calls them only for the length of the call
// they are passed to, except the host record, which it keeps until destroy.
#pragma once

#include <cstddef>
#include <vector>

#include "clap/events.h"
#include "clap/plugin.h"
#include "clap/stream.h"

// The host: it offers no extension and takes the plug-in's requests in as
// counts, since it drives the plug-in itself, offline, and has nothing to
// restart, wake or call back on its own.
struct ClapHost {
    clap_host_t host;
    int extensionQueries;
    int restartRequests;
    int processRequests;
    int callbackRequests;
};

void clapHostInit(ClapHost& host);

// The events of one block (or flush), kept in time order: each copied whole,
// from an 8-byte boundary, in the order added among those of one time. They
// live in vectors: this host renders offline, where a block may wait for the
// heap.
struct ClapEvents {
    clap_input_events_t list;
    std::vector<uint64_t> storage;
    std::vector<std::size_t> starts;  // where each event begins in storage, by index
};

void clapEventsInit(ClapEvents& events);
void clapEventsClear(ClapEvents& events);
// A copy of event, header.size bytes of it (at least the header), after every
// event whose time is not later.
void clapEventsAdd(ClapEvents& events, const clap_event_header_t& event);
// A parameter value event of the core space at time.
void clapEventsAddParamValue(ClapEvents& events, clap_id id, double value, uint32_t time);

// Where the plug-in may push events; this host takes each in as a count.
struct ClapEventSink {
    clap_output_events_t list;
    int pushed;
};

void clapEventSinkInit(ClapEventSink& sink);

// A saved state to read from, delivering at most chunk bytes per call (0: all
// that is asked for), as hosts that move a few bytes at a time do.
struct ClapInStream {
    clap_istream_t stream;
    std::vector<unsigned char> bytes;
    std::size_t position;
    std::size_t chunk;
    int calls;
};

void clapInStreamInit(ClapInStream& stream, std::vector<unsigned char> bytes, std::size_t chunk = 0);

// A state being saved: it grows as the plug-in writes, taking at most chunk
// bytes per call (0: all that is offered).
struct ClapOutStream {
    clap_ostream_t stream;
    std::vector<unsigned char> bytes;
    std::size_t chunk;
    int calls;
};

void clapOutStreamInit(ClapOutStream& stream, std::size_t chunk = 0);
