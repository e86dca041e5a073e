// What every CLAP declaration shares: the calling convention, the version a
// plug-in and a host state and test, identifiers and the sizes of name buffers.
//
// The plug-in compiles against these declarations alone. Every CLAP record is
// plain C data with natural alignment, and every function the two sides call
// is a function-pointer field of such a record, whose first argument names the
// object the call is about. The sizes and offsets checked below are those of
// the 64-bit targets the plug-in is built for (x86-64 and arm64, on Linux,
// Windows and macOS).
#pragma once

#include <cstddef>
#include <cstdint>

// The calling convention of every function pointer: the C convention, which on
// 64-bit Windows is the only one there is, so the keyword changes nothing there
// and is kept for what the ABI says.
#if defined(_WIN32) || defined(__CYGWIN__)
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

// A field of a CLAP record at the byte offset the ABI puts it at.
#define QM_CLAP_AT(Record, field, offset) static_assert(offsetof(Record, field) == (offset))

extern "C" {

struct clap_version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
using clap_version_t = clap_version;

// The version these declarations follow, which the plug-in states in its entry
// and its descriptor.
inline constexpr uint32_t CLAP_VERSION_MAJOR = 1;
inline constexpr uint32_t CLAP_VERSION_MINOR = 2;
inline constexpr uint32_t CLAP_VERSION_REVISION = 10;
inline constexpr clap_version_t CLAP_VERSION = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};

// Every 1.x version can talk to every other; the 0.x versions of the
// development period to none.
constexpr bool clap_version_is_compatible(clap_version_t v)
{
    return v.major >= 1;
}

// Parameters, ports and other objects are named by 32-bit ids; the all-ones id
// names nothing.
using clap_id = uint32_t;
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Capacities, terminating zero included: of every name a user sees, and of a
// parameter's module path ("A/B/C", not a file path).
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;

}  // extern "C"

static_assert(sizeof(bool) == 1, "the ABI's bool is one byte");
static_assert(sizeof(void*) == 8, "the offsets below are those of 64-bit targets");
static_assert(sizeof(clap_version_t) == 12 && alignof(clap_version_t) == 4);
QM_CLAP_AT(clap_version_t, revision, 8);
