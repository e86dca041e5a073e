// Symbols the host looks up by name. The Windows DLL exports through its .def
// file; the ELF and Mach-O builds hide everything else (-fvisibility=hidden), so
// each definition a host looks up carries this mark.
#pragma once

#if defined(_WIN32)
#define QM_EXPORT extern "C"
#else
#define QM_EXPORT extern "C" __attribute__((visibility("default")))
#endif
