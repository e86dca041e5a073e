// A plug-in module as a host opens it: the module file for this system found in
// the bundle, loaded, entered, and its factory taken; the classes the factory
// lists looked up by category; instances created through it.
#pragma once

#include <string>

#include "host/loaded_module.h"
#include "vst3/factory.h"

// One open module. Not copied: its exit is owed once.
struct PluginModule {
    PluginModule() = default;
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    LoadedModule file;
    IPluginFactory* factory = nullptr;
    bool entered = false;  // the entry function ran and said yes: the exit is owed
};

// The module file inside a bundle directory, for the system and the processor
// this program runs on: Contents/x86_64-linux/NAME.so for a bundle NAME.vst3 on
// 64-bit Linux, Contents/x86_64-win/NAME.vst3 on Windows, Contents/MacOS/NAME on
// macOS.
std::string bundleModuleFile(const std::string& bundle);

// Opens path, a bundle directory or a module file: loads it, runs its entry
// function where the system has one, and takes its factory. A module that is
// open is closed first. On failure, error holds the reason and nothing stays
// loaded (an entry that said yes has had its exit).
bool pluginModuleOpen(PluginModule& module, const std::string& path, std::string& error);
// Runs the exit function when the entry ran, then unloads the file. A closed
// module stays closed: a second close does nothing. Each open of a file runs its
// entry and each close its exit, so a module opened twice (the system loads the
// file once) hears its last exit only when the last of them closes.
void pluginModuleClose(PluginModule& module);

// Finds the first class of category (such as "Audio Module Class") whose
// sub-categories, where the factory tells them, include subCategory (such as
// "Fx"; empty for any) and writes its id; false when there is none.
bool pluginModuleFindClass(const PluginModule& module, const char* category, const char* subCategory, TUID cid);
// What the factory tells of class cid: its PClassInfo2 where the factory has
// IPluginFactory2, else its PClassInfo's fields and no version; the vendor is
// the factory's where the class names none. False when the factory lists no
// class cid.
bool pluginModuleClassInfo(const PluginModule& module, const TUID cid, PClassInfo2& info);

// An instance of class cid, asked for as interface iid; null when the factory
// refuses. The one reference is the caller's.
template <class Interface>
Interface* pluginModuleCreate(const PluginModule& module, const char* cid, const Uid& iid)
{
    void* obj = nullptr;
    if (module.factory->vtbl->createInstance(module.factory, cid, iid.bytes, &obj) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

// The object's interface iid, with a reference of its own; null when not offered.
template <class Interface, class From>
Interface* queryInterface(From* object, const Uid& iid)
{
    void* obj = nullptr;
    if (object->vtbl->queryInterface(object, iid.bytes, &obj) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}
