// A VST3 module that loads and enters, and whose factory lists no class.
#include "quillmere/export.h"
#include "vst3/factory.h"

namespace {

// Refuses every interface, even FUnknown and IPluginFactory itself, and clears the result pointer
// so a caller is not left holding an old one.
tresult emptyQueryInterface(IPluginFactory*, const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

// Serves as both addRef and release: the factory is a static object, so no count is kept and no
// release frees it.
uint32 emptyCount(IPluginFactory*)
{
    return 1;
}

tresult emptyFactoryInfo(IPluginFactory*, PFactoryInfo* info)
{
    *info = PFactoryInfo{};
    return kResultOk;
}

// With zero classes no index is valid, which is why emptyClassInfo rejects every index and
// emptyCreateInstance every class id.
int32 emptyCountClasses(IPluginFactory*)
{
    return 0;
}

tresult emptyClassInfo(IPluginFactory*, int32, PClassInfo*)
{
    return kInvalidArgument;
}

tresult emptyCreateInstance(IPluginFactory*, FIDString, FIDString, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

constexpr IPluginFactoryVtbl emptyVtbl = {emptyQueryInterface, emptyCount,        emptyCount,          emptyFactoryInfo,
                                          emptyCountClasses,   emptyClassInfo, emptyCreateInstance};
IPluginFactory emptyFactory = {&emptyVtbl};

}  // namespace

QM_EXPORT IPluginFactory* GetPluginFactory()
{
    return &emptyFactory;
}
QM_EXPORT bool ModuleEntry(void*)
{
    return true;
}
QM_EXPORT bool ModuleExit()
{
    return true;
}
