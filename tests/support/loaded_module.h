// The built plug-in module, loaded as a host loads it (host/loaded_module.h).
#pragma once

#include "host/loaded_module.h"

// The module file of the build under test, as configured by CMake; or, when the
// environment names a bundle in QM_TEST_BUNDLE, the same file in that bundle
// (Contents/<architecture>/<file>), to test a bundle assembled elsewhere.
const char* builtModulePath();
