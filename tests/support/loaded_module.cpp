#include "support/loaded_module.h"

#include <cstdlib>
#include <string>

const char* builtModulePath()
{
    static const std::string path = [] {
        const char* bundle = std::getenv("QM_TEST_BUNDLE");
        return bundle != nullptr && *bundle != '\0' ? std::string(bundle) + "/" QM_MODULE_IN_BUNDLE
                                                     : std::string(QM_MODULE_PATH);
    }();
    return path.c_str();
}
