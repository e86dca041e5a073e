// The built plug-in modules, loaded as a host loads them (host/loaded_module.h,
// host/clap_module.h).
#pragma once

#include "host/loaded_module.h"

// The module file of the build under test, as configured by CMake; or, when the
// environment names a bundle in QM_TEST_BUNDLE, the same file in that bundle
// (Contents/<architecture>/<file>), to test a bundle assembled elsewhere.
const char* builtModulePath();

// The CLAP module of the build under test (the .clap file, or the bundle on
// macOS); or the one QM_TEST_CLAP names, to test a module packed elsewhere.
const char* builtClapPath();

// The LV2 bundle of the build under test, in the builds that make one (Linux);
// or the one QM_TEST_LV2_BUNDLE names, to test a bundle packed elsewhere. And
// the module file inside it.
const char* builtLv2BundlePath();
const char* builtLv2ModulePath();
