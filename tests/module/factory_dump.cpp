// Prints what a module's factory says, read as a host reads it: load the file,
// enter the module, ask getFactoryInfo, countClasses and getClassInfo2 for each
// class, exit. check-moduleinfo.py compares the lines with moduleinfo.json.
//
//   factory_dump MODULE
//
// One "key value" line per field. Texts are printed as the hexadecimal digits of
// their bytes up to the terminator, so that any byte reaches the comparison
// unchanged; byte-order says how this platform stores identifiers.
#include <cstdio>
#include <cstring>

#include "support/loaded_module.h"

namespace {

void printText(const char* key, const char* field, std::size_t size)
{
    std::printf("%s ", key);
    for (std::size_t i = 0; i < size && field[i] != '\0'; ++i)
        std::printf("%02x", static_cast<unsigned char>(field[i]));
    std::printf("\n");
}

template <std::size_t size>
void printText(const char* key, const char (&field)[size])
{
    printText(key, field, size);
}

bool dumpFactory(IPluginFactory2* factory)
{
    std::printf("byte-order %s\n", kUidComByteOrder ? "com" : "plain");
    PFactoryInfo info;
    if (factory->vtbl->getFactoryInfo(factory, &info) != kResultOk)
        return false;
    printText("factory.vendor", info.vendor);
    printText("factory.url", info.url);
    printText("factory.email", info.email);
    std::printf("factory.flags %d\n", info.flags);

    int32 count = factory->vtbl->countClasses(factory);
    std::printf("classes %d\n", count);
    for (int32 index = 0; index < count; ++index) {
        PClassInfo2 c;
        if (factory->vtbl->getClassInfo2(factory, index, &c) != kResultOk)
            return false;
        char key[64];
        auto field = [&key, index](const char* name) {
            std::snprintf(key, sizeof key, "class.%d.%s", index, name);
            return key;
        };
        printText(field("cid"), c.cid);
        std::printf("%s %d\n", field("cardinality"), c.cardinality);
        printText(field("category"), c.category);
        printText(field("name"), c.name);
        std::printf("%s %u\n", field("classFlags"), c.classFlags);
        printText(field("subCategories"), c.subCategories);
        printText(field("vendor"), c.vendor);
        printText(field("version"), c.version);
        printText(field("sdkVersion"), c.sdkVersion);
    }
    return true;
}

// Enters the module, prints what its factory says and exits it; the reason
// when something fails.
const char* dumpModule(const LoadedModule& module)
{
    if (module.getPluginFactory == nullptr)
        return "exports no GetPluginFactory";
    if (module.entry != nullptr && !module.entry(module.handle))
        return "its entry function failed";
    IPluginFactory* plain = module.getPluginFactory();
    IPluginFactory2* factory = nullptr;
    const char* problem = nullptr;
    if (plain == nullptr)
        problem = "GetPluginFactory returned null";
    else if (plain->vtbl->queryInterface(plain, kIPluginFactory2Iid.bytes,
                                         reinterpret_cast<void**>(&factory)) != kResultOk)
        problem = "its factory does not offer IPluginFactory2";
    else if (!dumpFactory(factory))
        problem = "its factory refused a call";
    if (factory != nullptr)
        factory->vtbl->release(factory);
    if (module.exit != nullptr)
        module.exit();
    return problem;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: factory_dump MODULE\n");
        return 2;
    }
    LoadedModule module;
    if (!loadModule(argv[1], module))
        return 1;
    const char* problem = dumpModule(module);
    unloadModule(module);
    if (problem != nullptr)
        std::fprintf(stderr, "factory_dump: %s: %s\n", argv[1], problem);
    return problem == nullptr ? 0 : 1;
}
