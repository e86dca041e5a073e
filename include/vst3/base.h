// The scalar types, result codes and identifiers that every VST3 interface shares,
// and FUnknown, the interface every object starts with.
//
// The plug-in compiles against these declarations alone. Every interface is a plain
// record whose first (and only) field points at a table of functions in the
// standard's slot order; every function takes the interface pointer first. One
// calling convention serves all of them on x86-64 (System V on Linux and macOS, the
// Microsoft x64 convention on Windows), so no calling-convention keyword is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define QM_WINDOWS 1
#else
#define QM_WINDOWS 0
#endif

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using TUID = char[16];
using FIDString = const char8*;

static_assert(sizeof(char16) == 2);

// ---------------------------------------------------------------------------
// Result codes. Linux and macOS use small integers; Windows uses the COM HRESULTs,
// so a host on each platform can test them the way it tests its own calls.

#if QM_WINDOWS
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kOutOfMemory = 6;
#endif

// ---------------------------------------------------------------------------
// 16-byte identifiers of classes and interfaces.
//
// An identifier is written as four 32-bit numbers. Linux and macOS store its bytes
// in the written order. Windows stores COM order: the first number least significant
// byte first, the second as two 16-bit halves (upper half first), each least
// significant byte first, the last two numbers as written. That rule lives here
// and nowhere else.

struct Uid {
    char bytes[16];
};

inline constexpr bool kUidComByteOrder = QM_WINDOWS;

constexpr Uid makeUid(uint32 first, uint32 second, uint32 third, uint32 fourth)
{
    Uid uid{};
    auto bigEndian = [&uid](int at, uint32 value, int width) {
        for (int i = 0; i < width; ++i)
            uid.bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
    };
    auto littleEndian = [&uid](int at, uint32 value, int width) {
        for (int i = 0; i < width; ++i)
            uid.bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    if (kUidComByteOrder) {
        littleEndian(0, first, 4);
        littleEndian(4, second >> 16, 2);
        littleEndian(6, second & 0xFFFFu, 2);
    } else {
        bigEndian(0, first, 4);
        bigEndian(4, second, 4);
    }
    bigEndian(8, third, 4);
    bigEndian(12, fourth, 4);
    return uid;
}

// Identifiers are compared over all 16 bytes.
inline bool uidEquals(const char* id, const Uid& uid)
{
    return std::memcmp(id, uid.bytes, sizeof uid.bytes) == 0;
}

static_assert(sizeof(Uid) == sizeof(TUID));

// ---------------------------------------------------------------------------
// The function tables' slot order.
//
// A host calls a slot by its position in the table, not by its name, so each
// table is followed by a check of every slot's position against the standard's
// order and of the table's length: two slots of the same signature swapped in a
// declaration would compile, and would call the wrong operation.
//
// Every slot carries its contract on a line of its own above it, in brackets:
// the thread it is called on and the state of the object it may be called in,
// [main thread, initialised, not active]. "Main thread" is the host's thread for
// set-up and editing; "audio thread" the one that runs process; "any thread"
// any of the host's, also at once. "initialised" means after initialize and
// before terminate, "active" after setActive(true) and before setActive(false).
// The plug-in's own operations in src/ carry the same tags.

#define QM_SLOT(Vtbl, field, slot) \
    static_assert(offsetof(Vtbl, field) == (slot) * sizeof(void*), #Vtbl "::" #field " is not slot " #slot)
#define QM_SLOT_COUNT(Vtbl, count) \
    static_assert(sizeof(Vtbl) == (count) * sizeof(void*), #Vtbl " does not have " #count " slots")
// Slots 0 to 2 of every table.
#define QM_FUNKNOWN_SLOTS(Vtbl) \
    QM_SLOT(Vtbl, queryInterface, 0); \
    QM_SLOT(Vtbl, addRef, 1);         \
    QM_SLOT(Vtbl, release, 2)
// Slots 3 and 4 of the tables that derive from IPluginBase.
#define QM_PLUGIN_BASE_SLOTS(Vtbl) \
    QM_SLOT(Vtbl, initialize, 3); \
    QM_SLOT(Vtbl, terminate, 4)

// ---------------------------------------------------------------------------
// FUnknown: reference counting and interface queries.

inline constexpr Uid kFUnknownIid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

struct FUnknown;

// Every table begins with these three slots. Their contract is that of the
// object's other slots: the plug-in's objects are called on the main thread, one
// call at a time (their counts are plain integers); the host's objects on the
// thread of the call that passed them.
struct FUnknownVtbl {
    // [the object's thread, any state]
    // Writes the asked interface, adding a reference, or null.
    tresult (*queryInterface)(FUnknown* self, const TUID iid, void** obj);
    // [the object's thread, any state]
    // Returns the new count.
    uint32 (*addRef)(FUnknown* self);
    // [the object's thread, any state]
    // Returns the new count; at 0 the object is gone.
    uint32 (*release)(FUnknown* self);
};

struct FUnknown {
    const FUnknownVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(FUnknownVtbl);
QM_SLOT_COUNT(FUnknownVtbl, 3);

// IPluginBase adds initialize and terminate to FUnknown; IComponent and
// IEditController derive from it, so queryInterface answers its identifier too.
inline constexpr Uid kIPluginBaseIid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// Interfaces hosts commonly ask for that this plug-in does not offer.
inline constexpr Uid kIConnectionPointIid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Uid kIEditController2Iid = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
inline constexpr Uid kIUnitInfoIid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
