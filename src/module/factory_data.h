// What the factory tells a host: the vendor and the two classes, as constant
// data. The factory (factory_object.cpp) serves it, and the build writes it into the
// bundle's Contents/Resources/moduleinfo.json (write_moduleinfo.cpp), so the file
// a host reads instead of loading the module says what the module says.
#pragma once

#include "quillmere/class_ids.h"
#include "quillmere/product.h"
#include "vst3/factory.h"

static_assert(sizeof QM_VERSION <= 64, "the version must fit the records' 64-unit fields");

// Texts of the UTF-16 records are whole 64-unit arrays, zero after the text,
// copied as they stand.
inline constexpr char16 dataProductNameW[64] = u"" QM_PRODUCT_NAME;
inline constexpr char16 dataVST3ControllerNameW[64] = u"" QM_PRODUCT_NAME " Controller";
inline constexpr char16 dataProductVersionW[64] = u"" QM_VERSION;
inline constexpr char16 dataVST3SDKVersionW[64] = u"VST 3.7.12";

inline constexpr const char* dataVendor = QM_VENDOR;
inline constexpr const char* dataUrl = QM_VENDOR_URL;
inline constexpr const char* dataEmail = "mailto:" QM_VENDOR_EMAIL;
inline constexpr int32 dataFactoryFlags = kFactoryFlagUnicode;
inline constexpr const char* dataProductVersion = QM_VERSION;
// The 8-bit records carry their own SDK text, which differs from the UTF-16 one.
inline constexpr const char* dataVST3SDKVersion = "VST VST 3.7.12 | Morva";
// The class records leave the vendor empty; only the factory information names it.
inline constexpr const char* dataClassVendor = "";

struct ClassDescription {
    const Uid& cid;
    int32 cardinality;
    const char* category;
    const char* name;
    const char16 (&nameW)[64];
    uint32 classFlags;
    const char* subCategories;
};

// Index 0 is the processor, index 1 its controller, in every record form.
inline constexpr ClassDescription dataClasses[] = {
    {dataPluginCID, kManyInstances, "Audio Module Class", QM_PRODUCT_NAME, dataProductNameW,
     kClassFlagDistributable, "Fx|Filter"},
    {dataControllerCID, kManyInstances, "Component Controller Class", QM_PRODUCT_NAME " Controller",
     dataVST3ControllerNameW, 0, ""},
};
inline constexpr int32 dataClassCount = sizeof dataClasses / sizeof dataClasses[0];
