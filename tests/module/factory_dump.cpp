// Prints what a module's factory says, read as a host reads it: load the file,
// enter the module, ask getFactoryInfo and countClasses, read each class from
// the richest record the factory gives, exit. check-moduleinfo.py compares the
// lines with moduleinfo.json.
//
//   factory_dump MODULE
//
// A host reads a class through getClassInfoUnicode where the factory offers
// IPluginFactory3 and the call succeeds, else through getClassInfo2 where it
// offers IPluginFactory2, else through getClassInfo; class.N.record names the
// one it got (unicode, 2 or 1), and a record that lacks a field prints none.
//
// One "key value" line per field. Texts are printed as they lie in the record,
// up to the terminator, so that any byte reaches the comparison unchanged: an
// 8-bit text as the hexadecimal digits of its bytes, a UTF-16 text as "u16:"
// and four digits for each unit. byte-order says how this platform stores
// identifiers.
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

void printText(const char* key, const char16* field, std::size_t size)
{
    std::printf("%s u16:", key);
    for (std::size_t i = 0; i < size && field[i] != 0; ++i)
        std::printf("%04x", static_cast<unsigned>(field[i]));
    std::printf("\n");
}

// All 16 bytes of an identifier, zero bytes included.
void printUid(const char* key, const char (&uid)[16])
{
    std::printf("%s ", key);
    for (char byte : uid)
        std::printf("%02x", static_cast<unsigned char>(byte));
    std::printf("\n");
}

template <class Unit, std::size_t size>
void printText(const char* key, const Unit (&field)[size])
{
    printText(key, field, size);
}

// The record forms, from the richest down, each with the interface that
// serves it.
struct Factories {
    IPluginFactory* plain = nullptr;
    IPluginFactory2* second = nullptr;
    IPluginFactory3* third = nullptr;
};

template <class Interface>
Interface* offered(IPluginFactory* factory, const Uid& iid)
{
    void* obj = nullptr;
    if (factory->vtbl->queryInterface(factory, iid.bytes, &obj) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

// The key of a field of class index.
struct ClassKey {
    int32 index;
    char text[64];

    const char* operator()(const char* name)
    {
        std::snprintf(text, sizeof text, "class.%d.%s", index, name);
        return text;
    }
};

// The fields every record form begins with.
template <class Info>
void printHead(ClassKey& field, const char* record, const Info& c)
{
    std::printf("%s %s\n", field("record"), record);
    printUid(field("cid"), c.cid);
    std::printf("%s %d\n", field("cardinality"), c.cardinality);
    printText(field("category"), c.category);
    printText(field("name"), c.name);
}

// The fields the two richer forms add.
template <class Info>
void printTail(ClassKey& field, const Info& c)
{
    std::printf("%s %u\n", field("classFlags"), c.classFlags);
    printText(field("subCategories"), c.subCategories);
    printText(field("vendor"), c.vendor);
    printText(field("version"), c.version);
    printText(field("sdkVersion"), c.sdkVersion);
}

bool dumpClass(const Factories& f, int32 index)
{
    ClassKey field{index, {}};
    PClassInfoW w;
    if (f.third != nullptr && f.third->vtbl->getClassInfoUnicode(f.third, index, &w) == kResultOk) {
        printHead(field, "unicode", w);
        printTail(field, w);
        return true;
    }
    PClassInfo2 c2;
    if (f.second != nullptr && f.second->vtbl->getClassInfo2(f.second, index, &c2) == kResultOk) {
        printHead(field, "2", c2);
        printTail(field, c2);
        return true;
    }
    PClassInfo c1;
    if (f.plain->vtbl->getClassInfo(f.plain, index, &c1) != kResultOk)
        return false;
    printHead(field, "1", c1);
    return true;
}

bool dumpFactory(const Factories& f)
{
    std::printf("byte-order %s\n", kUidComByteOrder ? "com" : "plain");
    PFactoryInfo info;
    if (f.plain->vtbl->getFactoryInfo(f.plain, &info) != kResultOk)
        return false;
    printText("factory.vendor", info.vendor);
    printText("factory.url", info.url);
    printText("factory.email", info.email);
    std::printf("factory.flags %d\n", info.flags);

    const int32 count = f.plain->vtbl->countClasses(f.plain);
    std::printf("classes %d\n", count);
    for (int32 index = 0; index < count; ++index) {
        if (!dumpClass(f, index))
            return false;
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
    Factories f;
    f.plain = module.getPluginFactory();
    const char* problem = nullptr;
    if (f.plain == nullptr) {
        problem = "GetPluginFactory returned null";
    } else {
        f.second = offered<IPluginFactory2>(f.plain, kIPluginFactory2Iid);
        f.third = offered<IPluginFactory3>(f.plain, kIPluginFactory3Iid);
        if (!dumpFactory(f))
            problem = "its factory refused a call";
        if (f.second != nullptr)
            f.second->vtbl->release(f.second);
        if (f.third != nullptr)
            f.third->vtbl->release(f.third);
    }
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
    if (!loadModule(argv[1], module)) {
        std::fprintf(stderr, "factory_dump: %s: %s\n", argv[1], module.error.c_str());
        return 1;
    }
    const char* problem = dumpModule(module);
    unloadModule(module);
    if (problem != nullptr)
        std::fprintf(stderr, "factory_dump: %s: %s\n", argv[1], problem);
    return problem == nullptr ? 0 : 1;
}
