// The plug-in factory: describes the vendor and the two classes in the three
// record forms hosts read, and creates instances (instance.cpp). It is static,
// keeps no state and counts no references, so any thread may call it at any time.
#include <string.h>

#include "module/factory_object.h"
#include "module/factory_data.h"
#include "quillmere/export.h"
#include "vst3/module.h"

static const ClassDescription* classAt(int32 index)
{
    return index >= 0 && index < dataClassCount ? &dataClasses[index] : nullptr;
}

// Each 8-bit text field gets its characters and a terminating zero; what lies
// behind the terminator carries no meaning.
static void copyText(char8* field, const char* text)
{
    memcpy(field, text, strlen(text) + 1);
}

// The fields every record form begins with: cid, cardinality and category.
template <class Info>
static void fillClassHead(Info& info, const ClassDescription& d)
{
    memcpy(info.cid, d.cid.bytes, sizeof info.cid);
    info.cardinality = d.cardinality;
    copyText(info.category, d.category);
}

// ---------------------------------------------------------------------------
// The operations, in slot order.

// [any thread, any state]
static tresult factoryQueryInterface(IPluginFactory3* self, const TUID iid, void** obj)
{
    if (uidEquals(iid, kFUnknownIid) || uidEquals(iid, kIPluginFactoryIid) ||
        uidEquals(iid, kIPluginFactory2Iid) || uidEquals(iid, kIPluginFactory3Iid)) {
        *obj = self;  // static: no reference to take
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// [any thread, any state]
static uint32 factoryAddRef(IPluginFactory3*) { return 1; }
// [any thread, any state]
static uint32 factoryRelease(IPluginFactory3*) { return 1; }

// [any thread, any state]
static tresult factoryGetFactoryInfo(IPluginFactory3*, PFactoryInfo* info)
{
    copyText(info->vendor, dataVendor);
    copyText(info->url, dataUrl);
    copyText(info->email, dataEmail);
    info->flags = dataFactoryFlags;
    return kResultOk;
}

// [any thread, any state]
static int32 factoryCountClasses(IPluginFactory3*) { return dataClassCount; }

// [any thread, any state]
static tresult factoryGetClassInfo(IPluginFactory3*, int32 index, PClassInfo* info)
{
    const ClassDescription* d = classAt(index);
    if (d == nullptr)
        return kInvalidArgument;
    fillClassHead(*info, *d);
    copyText(info->name, d->name);
    return kResultOk;
}

// [any thread, any state]
static tresult factoryGetClassInfo2(IPluginFactory3*, int32 index, PClassInfo2* info)
{
    const ClassDescription* d = classAt(index);
    if (d == nullptr)
        return kInvalidArgument;
    fillClassHead(*info, *d);
    copyText(info->name, d->name);
    info->classFlags = d->classFlags;
    copyText(info->subCategories, d->subCategories);
    copyText(info->vendor, dataClassVendor);
    copyText(info->version, dataProductVersion);
    copyText(info->sdkVersion, dataVST3SDKVersion);
    return kResultOk;
}

// [any thread, any state]
static tresult factoryGetClassInfoUnicode(IPluginFactory3*, int32 index, PClassInfoW* info)
{
    const ClassDescription* d = classAt(index);
    if (d == nullptr)
        return kInvalidArgument;
    fillClassHead(*info, *d);
    memcpy(info->name, d->nameW, sizeof info->name);
    info->classFlags = d->classFlags;
    copyText(info->subCategories, d->subCategories);
    static_assert(dataClassVendor[0] == 0, "the UTF-16 vendor is written empty");
    info->vendor[0] = 0;
    memcpy(info->version, dataProductVersionW, sizeof info->version);
    memcpy(info->sdkVersion, dataVST3SDKVersionW, sizeof info->sdkVersion);
    return kResultOk;
}

// [any thread, any state]
// The factory keeps no host context.
static tresult factorySetHostContext(IPluginFactory3*, FUnknown*) { return kNotImplemented; }

constexpr IPluginFactory3Vtbl factoryVtbl = {
    .queryInterface = factoryQueryInterface,
    .addRef = factoryAddRef,
    .release = factoryRelease,
    .getFactoryInfo = factoryGetFactoryInfo,
    .countClasses = factoryCountClasses,
    .getClassInfo = factoryGetClassInfo,
    .createInstance = factoryCreateInstance,
    .getClassInfo2 = factoryGetClassInfo2,
    .getClassInfoUnicode = factoryGetClassInfoUnicode,
    .setHostContext = factorySetHostContext,
};

IPluginFactory3 factory = {&factoryVtbl};

QM_EXPORT IPluginFactory* GetPluginFactory(void)
{
    // IPluginFactory's table is the first seven slots of IPluginFactory3's.
    return reinterpret_cast<IPluginFactory*>(&factory);
}
