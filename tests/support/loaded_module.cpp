#include "support/loaded_module.h"

const char* builtModulePath() { return QM_MODULE_PATH; }
