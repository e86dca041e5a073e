// FUnknown's three slots for each interface of a record with several.
//
// Each interface's table begins with queryInterface, addRef and release, taking
// that interface's pointer. The record has one count and one answer to queries,
// whichever interface is asked, so its own three operations take the record, and
// each table's three slots only step back from their interface to the record
// (recordOf) and call them:
//
//     using ComponentUnknown = UnknownSlots<IComponent, PluginObject, offsetof(PluginObject, vtblIComponent),
//                                           pluginQueryInterface, pluginAddRef, pluginRelease>;
//     constexpr IComponentVtbl pluginVtblIComponent = {
//         .queryInterface = ComponentUnknown::queryInterface, ...
#pragma once

#include <cstddef>

#include "quillmere/record.h"
#include "vst3/base.h"

// The three slots of Interface, whose table pointer lies tableOffset bytes into
// Record, over the record's own operations. The plug-in's objects are called on
// the main thread, one call at a time, so their counts are plain integers.
template <class Interface, class Record, std::size_t tableOffset,
          tresult (*recordQueryInterface)(Record*, const TUID, void**), uint32 (*recordAddRef)(Record*),
          uint32 (*recordRelease)(Record*)>
struct UnknownSlots {
    // [main thread, any state]
    static tresult queryInterface(Interface* iface, const TUID iid, void** obj)
    {
        return recordQueryInterface(recordOf<Record>(iface, tableOffset), iid, obj);
    }
    // [main thread, any state]
    static uint32 addRef(Interface* iface) { return recordAddRef(recordOf<Record>(iface, tableOffset)); }
    // [main thread, any state]
    static uint32 release(Interface* iface) { return recordRelease(recordOf<Record>(iface, tableOffset)); }
};
