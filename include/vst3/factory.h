// The plug-in factory: the one object a host gets from the module directly, through
// GetPluginFactory. It describes the vendor and the classes and creates instances.
#pragma once

#include "vst3/base.h"

inline constexpr Uid kIPluginFactoryIid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid kIPluginFactory2Iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid kIPluginFactory3Iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// PFactoryInfo.flags. Classes discardable: the classes may differ from one load
// to the next, so the host must not cache them. Component non-discardable: the
// host keeps the module loaded until it exits. Unicode: the host may read the
// classes through getClassInfoUnicode.
inline constexpr int32 kFactoryFlagClassesDiscardable = 1;
inline constexpr int32 kFactoryFlagComponentNonDiscardable = 8;
inline constexpr int32 kFactoryFlagUnicode = 16;
// PClassInfo.cardinality: the host may create as many instances as it likes.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
// PClassInfo2.classFlags: processor and controller may run in different processes.
inline constexpr uint32 kClassFlagDistributable = 1;

struct PFactoryInfo {
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

struct PClassInfoW {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

struct IPluginFactory;
struct IPluginFactory2;
struct IPluginFactory3;

// Every factory slot may be called from any thread at any time, also before the
// module's entry function and after its exit; the factory is static and keeps
// no state. IPluginFactory2 and IPluginFactory3 each add slots at the end of the
// one before, so the first slots of the three tables are the same.
struct IPluginFactoryVtbl {
    // [any thread, any state]
    tresult (*queryInterface)(IPluginFactory* self, const TUID iid, void** obj);
    // [any thread, any state]
    uint32 (*addRef)(IPluginFactory* self);
    // [any thread, any state]
    uint32 (*release)(IPluginFactory* self);
    // [any thread, any state]
    // The vendor, its addresses and the factory's flags.
    tresult (*getFactoryInfo)(IPluginFactory* self, PFactoryInfo* info);
    // [any thread, any state]
    int32 (*countClasses)(IPluginFactory* self);
    // [any thread, any state]
    // The class at index, in the oldest record form.
    tresult (*getClassInfo)(IPluginFactory* self, int32 index, PClassInfo* info);
    // [any thread, any state]
    // Creates an instance of class cid and writes its interface iid into obj; the one
    // reference of the new object is the caller's.
    tresult (*createInstance)(IPluginFactory* self, FIDString cid, FIDString iid, void** obj);
};

struct IPluginFactory2Vtbl {
    // [any thread, any state]
    tresult (*queryInterface)(IPluginFactory2* self, const TUID iid, void** obj);
    // [any thread, any state]
    uint32 (*addRef)(IPluginFactory2* self);
    // [any thread, any state]
    uint32 (*release)(IPluginFactory2* self);
    // [any thread, any state]
    tresult (*getFactoryInfo)(IPluginFactory2* self, PFactoryInfo* info);
    // [any thread, any state]
    int32 (*countClasses)(IPluginFactory2* self);
    // [any thread, any state]
    tresult (*getClassInfo)(IPluginFactory2* self, int32 index, PClassInfo* info);
    // [any thread, any state]
    tresult (*createInstance)(IPluginFactory2* self, FIDString cid, FIDString iid, void** obj);
    // [any thread, any state]
    // The class at index, with flags, sub-categories and versions.
    tresult (*getClassInfo2)(IPluginFactory2* self, int32 index, PClassInfo2* info);
};

struct IPluginFactory3Vtbl {
    // [any thread, any state]
    tresult (*queryInterface)(IPluginFactory3* self, const TUID iid, void** obj);
    // [any thread, any state]
    uint32 (*addRef)(IPluginFactory3* self);
    // [any thread, any state]
    uint32 (*release)(IPluginFactory3* self);
    // [any thread, any state]
    tresult (*getFactoryInfo)(IPluginFactory3* self, PFactoryInfo* info);
    // [any thread, any state]
    int32 (*countClasses)(IPluginFactory3* self);
    // [any thread, any state]
    tresult (*getClassInfo)(IPluginFactory3* self, int32 index, PClassInfo* info);
    // [any thread, any state]
    tresult (*createInstance)(IPluginFactory3* self, FIDString cid, FIDString iid, void** obj);
    // [any thread, any state]
    tresult (*getClassInfo2)(IPluginFactory3* self, int32 index, PClassInfo2* info);
    // [any thread, any state]
    // The class at index, its texts in UTF-16.
    tresult (*getClassInfoUnicode)(IPluginFactory3* self, int32 index, PClassInfoW* info);
    // [any thread, any state]
    // The host's context for the instances to come.
    tresult (*setHostContext)(IPluginFactory3* self, FUnknown* context);
};

struct IPluginFactory {
    const IPluginFactoryVtbl* vtbl;
};
struct IPluginFactory2 {
    const IPluginFactory2Vtbl* vtbl;
};
struct IPluginFactory3 {
    const IPluginFactory3Vtbl* vtbl;
};

// The slots of IPluginFactory, at the start of all three tables.
#define QM_PLUGIN_FACTORY_SLOTS(Vtbl)   \
    QM_FUNKNOWN_SLOTS(Vtbl);            \
    QM_SLOT(Vtbl, getFactoryInfo, 3);   \
    QM_SLOT(Vtbl, countClasses, 4);     \
    QM_SLOT(Vtbl, getClassInfo, 5);     \
    QM_SLOT(Vtbl, createInstance, 6)

QM_PLUGIN_FACTORY_SLOTS(IPluginFactoryVtbl);
QM_SLOT_COUNT(IPluginFactoryVtbl, 7);
QM_PLUGIN_FACTORY_SLOTS(IPluginFactory2Vtbl);
QM_SLOT(IPluginFactory2Vtbl, getClassInfo2, 7);
QM_SLOT_COUNT(IPluginFactory2Vtbl, 8);
QM_PLUGIN_FACTORY_SLOTS(IPluginFactory3Vtbl);
QM_SLOT(IPluginFactory3Vtbl, getClassInfo2, 7);
QM_SLOT(IPluginFactory3Vtbl, getClassInfoUnicode, 8);
QM_SLOT(IPluginFactory3Vtbl, setHostContext, 9);
QM_SLOT_COUNT(IPluginFactory3Vtbl, 10);
