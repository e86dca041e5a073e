/*
 * Gives the paths of the built plug-in files, each worked out at the first call and kept in a
 * static, so the returned pointer stays valid and later changes to the environment go unseen.
 */
#include "support/loaded_module.h"

#include <cstdlib>
#include <string>

// What the environment variable names, followed by suffix; or, when it names
// nothing, the build's own path.
static std::string pathFromEnvironment(const char* variable, const char* suffix, const char* built)
{
    const char* named = std::getenv(variable);
    // A variable set to an empty string counts as unset.
    return named != nullptr && *named != '\0' ? std::string(named) + suffix : std::string(built);
}

const char* builtModulePath()
{
    static const std::string path = pathFromEnvironment("QM_TEST_BUNDLE", "/" QM_MODULE_IN_BUNDLE, QM_MODULE_PATH);
    return path.c_str();
}

const char* builtClapPath()
{
    static const std::string path = pathFromEnvironment("QM_TEST_CLAP", "", QM_CLAP_PATH);
    return path.c_str();
}

#ifdef QM_LV2_BUNDLE_PATH
const char* builtLv2BundlePath()
{
    static const std::string path = pathFromEnvironment("QM_TEST_LV2_BUNDLE", "", QM_LV2_BUNDLE_PATH);
    return path.c_str();
}

const char* builtLv2ModulePath()
{
    // Starts from the bundle's path, so QM_TEST_LV2_BUNDLE moves the module along with it.
    static const std::string path = std::string(builtLv2BundlePath()) + "/" QM_LV2_MODULE_IN_BUNDLE;
    return path.c_str();
}
#endif
