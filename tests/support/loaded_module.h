// The built plug-in module, loaded as a host loads it (host/loaded_module.h).
#pragma once

#include "host/loaded_module.h"

// The module file of the build under test, as configured by CMake.
const char* builtModulePath();
