// The byte streams of the state extension: the host's, valid for the length of
// the call they are passed to. Either may move fewer bytes than asked, so the
// plug-in loops until every byte has gone through.
#pragma once

#include "clap/base.h"

extern "C" {

struct clap_istream {
    void* ctx;  // the host's
    // [main thread, during the state call]
    // The count of bytes delivered into buffer, at most size: 0 at the end of
    // the stream, -1 on an error.
    int64_t(CLAP_ABI* read)(const clap_istream* stream, void* buffer, uint64_t size);
};
using clap_istream_t = clap_istream;

struct clap_ostream {
    void* ctx;  // the host's
    // [main thread, during the state call]
    // The count of bytes taken from buffer, at most size, or -1 on an error.
    int64_t(CLAP_ABI* write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};
using clap_ostream_t = clap_ostream;

}  // extern "C"

static_assert(sizeof(clap_istream_t) == 16);
QM_CLAP_AT(clap_istream_t, read, 8);
static_assert(sizeof(clap_ostream_t) == 16);
QM_CLAP_AT(clap_ostream_t, write, 8);
