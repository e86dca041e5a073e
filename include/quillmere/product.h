// What the plug-in is called, who makes it and how to reach them: the same
// facts in every format's description of it (the VST3 factory and its
// moduleinfo.json, the CLAP descriptor, the LV2 Turtle). Macros, so that the
// UTF-16 records can take them as literals too (u"" QM_PRODUCT_NAME).
#pragma once

#define QM_PRODUCT_NAME "Lumivarden notch filter example"
#define QM_VENDOR "Corvanel"
#define QM_VENDOR_URL "https://corvanel.example"
#define QM_VENDOR_EMAIL "info@corvanel.example"
// The plug-in's URI, by which LV2 hosts and their sessions know it: never changed.
#define QM_PLUGIN_URI "https://corvanel.example/plugins/quillmere"

// The version comes from the build: CMake's PROJECT_VERSION, the one place it is
// written.
#ifndef QM_VERSION
#error "QM_VERSION must name the plug-in's version (the build defines it)"
#endif
