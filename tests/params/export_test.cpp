// The parse is exported under its plain name by the Linux and macOS builds, so a
// host or a script can call it in the loaded module; the Windows build keeps it
// inside (the module tests check that it is absent there).
#include <gtest/gtest.h>

#include "support/loaded_module.h"
#include "vst3/base.h"

namespace {

#if !QM_WINDOWS

TEST(ParamsVst3TCharToDExport, TheLoadedModuleParsesThroughIt)
{
    LoadedModule module;
    ASSERT_TRUE(loadModule(builtModulePath(), module));
    auto* parse = reinterpret_cast<void (*)(const TChar*, double*)>(moduleSymbol(module, "TCharToD"));
    ASSERT_NE(parse, nullptr);
    double value = 0;
    parse(u"999.99", &value);
    EXPECT_EQ(value, 999.99);
    unloadModule(module);
}

#endif

}  // namespace
