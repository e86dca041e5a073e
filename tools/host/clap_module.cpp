/*
 * Opens a CLAP module in steps, each of which needs the one before: load the file, find the entry,
 * check its version, run init, take the factory. A step that fails goes through fail, which closes
 * whatever was opened and reports the reason. Plug-ins can be looked up once opening has
 * succeeded.
 */
#include "host/clap_module.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::string clapModuleFile(const std::string& path)
{
#if defined(__APPLE__)
    // A trailing slash leaves the path without a filename, so the parent is used: "Foo.clap" and
    // "Foo.clap/" both give the name "Foo" and end in Contents/MacOS/Foo.
    const fs::path bundle(path);
    const std::string name = (bundle.has_filename() ? bundle : bundle.parent_path()).stem().string();
    return (bundle / "Contents" / "MacOS" / name).string();
#else
    return path;
#endif
}

static bool fail(ClapModule& module, std::string& error, std::string reason)
{
    // reason is a separate string built before this close, so a text taken from module.file
    // outlasts it.
    clapModuleClose(module);
    error = std::move(reason);
    return false;
}

bool clapModuleOpen(ClapModule& module, const std::string& path, std::string& error)
{
    // With an error code passed in, the file checks return false on an error instead of throwing.
    std::error_code status;
    const std::string file = clapModuleFile(path);
    if (!fs::exists(path, status))
        return fail(module, error, "no such file");
    if (!fs::is_regular_file(file, status))
        return fail(module, error, file != path ? "no module in the bundle (" + file + ")" : "not a file");
    if (!loadModule(file.c_str(), module.file))
        return fail(module, error, "cannot load: " + module.file.error);
    module.entry = static_cast<const clap_plugin_entry_t*>(moduleSymbol(module.file, "clap_entry"));
    if (module.entry == nullptr)
        return fail(module, error, "not a CLAP module: it exports no clap_entry");
    const clap_version_t version = module.entry->clap_version;
    if (!clap_version_is_compatible(version))
        return fail(module, error, "the module speaks CLAP " + std::to_string(version.major) + "." +
                                       std::to_string(version.minor) + ", which this host does not");
    // The bundle directory on macOS, the file elsewhere.
    if (!module.entry->init(path.c_str()))
        return fail(module, error, "the module's init refused to start");
    // Set before the factory is asked for, so that a missing factory still leads to deinit through
    // fail.
    module.initialised = true;
    module.factory = static_cast<const clap_plugin_factory_t*>(module.entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (module.factory == nullptr)
        return fail(module, error, "the module has no plug-in factory");
    return true;
}

void clapModuleClose(ClapModule& module)
{
    // deinit is code in the loaded file, so it must run before the unload.
    if (module.initialised)
        module.entry->deinit();
    unloadModule(module.file);
    module.entry = nullptr;
    module.factory = nullptr;
    module.initialised = false;
}

static bool listsFeature(const clap_plugin_descriptor_t& descriptor, const char* feature)
{
    if (descriptor.features == nullptr)
        return false;
    // The list ends with a null pointer, and a feature must match as a whole.
    for (const char* const* at = descriptor.features; *at != nullptr; ++at) {
        if (std::strcmp(*at, feature) == 0)
            return true;
    }
    return false;
}

std::string clapModuleFindPlugin(const ClapModule& module, const char* feature)
{
    const clap_plugin_factory_t* factory = module.factory;
    const uint32_t count = factory->get_plugin_count(factory);
    for (uint32_t index = 0; index < count; ++index) {
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, index);
        if (descriptor != nullptr && descriptor->id != nullptr && listsFeature(*descriptor, feature))
            return descriptor->id;
    }
    return {};
}
