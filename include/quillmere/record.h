// The step back from an interface pointer to the object record behind it.
//
// An object record begins with one table pointer per interface it implements, and
// an interface pointer is the address of its table pointer inside the record. Every
// interface function starts by stepping back by that field's offset:
//
//     auto* self = recordOf<PluginObject>(iface, offsetof(PluginObject, vtblIAudioProcessor));
#pragma once

#include <cstddef>

template <class Record, class Interface>
inline Record* recordOf(Interface* iface, std::size_t tableOffset)
{
    return reinterpret_cast<Record*>(reinterpret_cast<char*>(iface) - tableOffset);
}
