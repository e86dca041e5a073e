/*
 * Finds, loads and enters a plug-in module, then looks up the classes its factory lists. Opening
 * resolves a bundle to its module file, loads it, runs the entry function if it has one and asks
 * for the factory, strictly in that order; a failure on the way goes through the same close as a
 * normal end. The lookups walk the factory's class indices and need a module that is open, since
 * they use its factory without a check.
 */
#include "host/plugin_module.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

// The architecture directory of this program's own processor: the module it
// can load is the one built for it.
#if QM_WINDOWS
#define QM_ARCH_SUFFIX "-win"
#else
#define QM_ARCH_SUFFIX "-linux"
#endif
#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* archDir = "x86_64" QM_ARCH_SUFFIX;
#elif defined(__aarch64__) || defined(_M_ARM64)
// The Windows and Linux names differ by more than the suffix here, so both are spelled out.
// QM_WINDOWS stands in an expression, so it must have a value (0 or 1), not merely be undefined
// elsewhere.
constexpr const char* archDir = QM_WINDOWS ? "arm64-win" : "aarch64-linux";
#elif defined(__i386__) || defined(_M_IX86)
constexpr const char* archDir = QM_WINDOWS ? "x86-win" : "i386-linux";
#else
#error "no VST3 architecture directory known for this processor"
#endif

std::string bundleModuleFile(const std::string& bundle)
{
    const fs::path dir(bundle);
    // A path with a trailing slash has an empty file name, so its parent supplies the name: both
    // /fx/Gain.vst3 and /fx/Gain.vst3/ give Gain, and on 64-bit Linux the file
    // Contents/x86_64-linux/Gain.so inside it.
    const std::string name = (dir.has_filename() ? dir : dir.parent_path()).stem().string();
#if defined(__APPLE__)
    return (dir / "Contents" / "MacOS" / name).string();
#elif QM_WINDOWS
    return (dir / "Contents" / archDir / (name + ".vst3")).string();
#else
    return (dir / "Contents" / archDir / (name + ".so")).string();
#endif
}

// Takes the reason by value, so a text built from module.file.error is complete before the close
// touches the module. Returns false so that callers can return its result directly.
static bool fail(PluginModule& module, std::string& error, std::string reason)
{
    pluginModuleClose(module);
    error = std::move(reason);
    return false;
}

bool pluginModuleOpen(PluginModule& module, const std::string& path, std::string& error)
{
    pluginModuleClose(module);
    std::error_code status;
    // The error_code overloads report trouble instead of throwing; a path that does not exist
    // counts as no directory and is then refused by the existence test below.
    const bool isBundle = fs::is_directory(path, status);
    const std::string file = isBundle ? bundleModuleFile(path) : path;
    if (!fs::exists(file, status))
        return fail(module, error, isBundle ? "no module for this system in the bundle (" + file + ")" : "no such file");
    if (!loadModule(file.c_str(), module.file))
        return fail(module, error, "cannot load: " + module.file.error);
    if (module.file.getPluginFactory == nullptr)
        return fail(module, error, "not a VST3 module: it exports no GetPluginFactory");
    if (module.file.entry != nullptr) {
        if (!module.file.entry(module.file.handle))
            return fail(module, error, "the module's entry function refused to start");
        // Set only after the entry said yes: a module that refused is unloaded without its exit
        // being called.
        module.entered = true;
    }
    module.factory = module.file.getPluginFactory();
    if (module.factory == nullptr)
        return fail(module, error, "GetPluginFactory gave no factory");
    return true;
}

void pluginModuleClose(PluginModule& module)
{
    // The exit function lives in the loaded file, so it has to run before the unload. Clearing the
    // factory and the flag afterwards is what keeps a second close from running the exit again.
    if (module.entered && module.file.exit != nullptr)
        module.file.exit();
    unloadModule(module.file);
    module.factory = nullptr;
    module.entered = false;
}

// Whether the '|'-separated list names holds name.
static bool listHolds(const char* names, const char* name)
{
    const size_t length = std::strlen(name);
    // Compares whole entries, not prefixes: in "Fx|Delay" the first entry has size 2, so "Fx"
    // matches while "F" does not. An empty list holds nothing.
    for (const char* at = names; *at != '\0';) {
        const char* end = std::strchr(at, '|');
        const size_t size = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
        if (size == length && std::strncmp(at, name, length) == 0)
            return true;
        if (end == nullptr)
            break;
        at = end + 1;
    }
    return false;
}

// Writes cid only on a match, so the caller's bytes stay as they were when the result is false.
bool pluginModuleFindClass(const PluginModule& module, const char* category, const char* subCategory, TUID cid)
{
    IPluginFactory* factory = module.factory;
    auto* factory2 = queryInterface<IPluginFactory2>(factory, kIPluginFactory2Iid);
    bool found = false;
    for (int32 index = 0; !found && index < factory->vtbl->countClasses(factory); ++index) {
        PClassInfo info{};
        if (factory->vtbl->getClassInfo(factory, index, &info) != kResultOk ||
            std::strncmp(info.category, category, sizeof info.category) != 0)
            continue;
        PClassInfo2 info2{};
        // The sub-category can only rule a class out when the factory states one. Without
        // IPluginFactory2, or with an empty field, the class is accepted on its category alone.
        if (*subCategory != '\0' && factory2 != nullptr &&
            factory2->vtbl->getClassInfo2(factory2, index, &info2) == kResultOk && info2.subCategories[0] != '\0') {
            // The plug-in may have filled the field to its last byte, and listHolds reads up to a
            // terminator.
            info2.subCategories[sizeof info2.subCategories - 1] = '\0';
            if (!listHolds(info2.subCategories, subCategory))
                continue;
        }
        std::memcpy(cid, info.cid, sizeof info.cid);
        found = true;
    }
    // Gives back the reference queryInterface took; the module's own factory pointer is left
    // alone.
    if (factory2 != nullptr)
        factory2->vtbl->release(factory2);
    return found;
}

// The class at index as PClassInfo2, from IPluginFactory2 when there is one,
// else made from its PClassInfo; with the factory's vendor where the class names
// none, as a host shows it.
static void classInfoAt(IPluginFactory* factory, IPluginFactory2* factory2, int32 index, const PClassInfo& plain,
                        PClassInfo2& info)
{
    info = {};
    if (factory2 == nullptr || factory2->vtbl->getClassInfo2(factory2, index, &info) != kResultOk) {
        // Cleared again, as the refused call may have written part of it; sub-categories and
        // version then stay empty.
        info = {};
        std::memcpy(info.cid, plain.cid, sizeof info.cid);
        info.cardinality = plain.cardinality;
        std::memcpy(info.category, plain.category, sizeof info.category);
        std::memcpy(info.name, plain.name, sizeof info.name);
    }
    PFactoryInfo about{};
    if (info.vendor[0] == 0 && factory->vtbl->getFactoryInfo(factory, &about) == kResultOk)
        std::memcpy(info.vendor, about.vendor, sizeof info.vendor);
}

bool pluginModuleClassInfo(const PluginModule& module, const TUID cid, PClassInfo2& info)
{
    IPluginFactory* factory = module.factory;
    auto* factory2 = queryInterface<IPluginFactory2>(factory, kIPluginFactory2Iid);
    bool found = false;
    for (int32 index = 0; !found && index < factory->vtbl->countClasses(factory); ++index) {
        PClassInfo plain{};
        // The whole id is compared as bytes, and found also ends the loop, so info is filled once,
        // from the first match, and is left untouched when there is none.
        found = factory->vtbl->getClassInfo(factory, index, &plain) == kResultOk &&
                std::memcmp(plain.cid, cid, sizeof plain.cid) == 0;
        if (found)
            classInfoAt(factory, factory2, index, plain, info);
    }
    if (factory2 != nullptr)
        factory2->vtbl->release(factory2);
    return found;
}
