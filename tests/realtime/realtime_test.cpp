// The audio thread allocates, locks, waits and calls the system never: every
// format's plug-in, loaded from the built module, is put through the scenarios
// with the probe counting what it calls in the C library inside its audio
// call. A call outside the probe's short allow list fails the scenario, named
// with the function, how often and from where.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "realtime/clap_driver.h"
#include "realtime/probe.h"
#include "realtime/scenarios.h"
#include "realtime/vst3_driver.h"
#if QM_HAS_LV2
#include "realtime/lv2_driver.h"
#endif

namespace {

// Every format the test drives, one row each (scenarios.h says how to add
// one), with the file that lists its module's imports.
struct ProbedFormat {
    RealtimeFormat format;
    const char* importsFile;
};

const ProbedFormat probed[] = {
    {vst3Format(), QM_VST3_IMPORTS},
    {clapFormat(), QM_CLAP_IMPORTS},
#if QM_HAS_LV2
    {lv2Format(), QM_LV2_IMPORTS},  // the Linux builds
#endif
};

std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// What the probe sees must cover what the module can call: if it imported a
// function the probe lets through, its calls would pass unseen.
TEST(RealtimeProbe, InterposesEveryFunctionEachModuleImports)
{
    for (const auto& [format, importsFile] : probed) {
        std::vector<std::string> imports;
        ASSERT_TRUE(moduleImports(importsFile, imports)) << format.name << ": cannot read " << importsFile;
        EXPECT_FALSE(imports.empty()) << format.name << ": " << importsFile << " lists no import";
        for (const std::string& name : notInterposed(imports))
            ADD_FAILURE() << format.name << ": the module imports " << name
                          << ", which the probe does not interpose: add it to tests/realtime/interposed.cpp";
    }
}

// A call known to allocate inside the module, made inside the window, is seen
// and forbidden: the module's imports are bound to the probe, not round it.
TEST(RealtimeProbe, SeesTheModulesOwnCallsOfTheHeap)
{
    for (const auto& [format, importsFile] : probed) {
        std::unique_ptr<RealtimePlugin> plugin = format.open();
        ASSERT_NE(plugin, nullptr);
        probeForget();
        plugin->callThatAllocates();
        const std::string module = canonical(format.modulePath());
        bool seen = false;
        for (const ProbeFinding& finding : probeForbiddenCalls())
            seen = seen || canonical(finding.callerFile) == module;
        EXPECT_TRUE(seen) << format.name << ": the probe saw no forbidden call from " << module
                          << "; all it saw: " << describe(probeAllCalls());
    }
}

struct Case {
    const RealtimeFormat* format;
    const Scenario* scenario;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.format->name << " " << c.scenario->name; }

std::vector<Case> everyCase()
{
    std::vector<Case> cases;
    for (const auto& [format, importsFile] : probed) {
        for (const Scenario& scenario : commonScenarios())
            cases.push_back({&format, &scenario});
        for (const Scenario& scenario : format.ownScenarios)
            cases.push_back({&format, &scenario});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.format->name) + "_" + info.param.scenario->name;
}

class RealtimeScenario : public ::testing::TestWithParam<Case> {};

TEST_P(RealtimeScenario, CallsNothingForbiddenInsideTheAudioCall)
{
    const Case& c = GetParam();
    std::unique_ptr<RealtimePlugin> plugin = c.format->open();
    ASSERT_NE(plugin, nullptr);
    probeForget();
    c.scenario->run(*plugin);
    const std::vector<ProbeFinding> forbidden = probeForbiddenCalls();
    EXPECT_GT(probeWindows(), 0) << "the driver opened no window around its audio call";
    EXPECT_TRUE(forbidden.empty()) << c.format->name << ", scenario " << c.scenario->name
                                   << ": inside the audio call the plug-in called " << describe(forbidden);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RealtimeScenario, ::testing::ValuesIn(everyCase()), caseName);

}  // namespace
