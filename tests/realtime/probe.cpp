#include "realtime/probe.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

namespace {

// What the audio thread may call: functions that touch only the memory they
// are given, take time bounded by its size or by the arithmetic, and never
// reach the heap, a lock or the system. Each with the reason the plug-in calls
// it there.
struct Allowed {
    const char* function;
    const char* why;
};
constexpr Allowed allowedOnAudioThread[] = {
    {"memcpy", "a record copied whole, which an unoptimised build makes a call of"},
    {"memset", "silence written into output channels the filter does not write"},
    {"exp", "a Cutoff point taken in: its logarithmic mapping to Hz"},
};

bool allowed(const std::string& function)
{
    return std::any_of(std::begin(allowedOnAudioThread), std::end(allowedOnAudioThread),
                       [&](const Allowed& a) { return function == a.function; });
}

std::atomic<void*> nextDefinitions[probeCallCount];

// "quillmere.so+0x1f2c", and the file's path, for an address in a loaded file.
void whereIs(const void* address, ProbeFinding& finding)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        finding.firstCaller = "an unknown place";
        return;
    }
    finding.callerFile = info.dli_fname;
    const std::string file = finding.callerFile.substr(finding.callerFile.find_last_of('/') + 1);
    std::ostringstream text;
    text << file << "+0x" << std::hex
         << (static_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase));
    finding.firstCaller = text.str();
}

}  // namespace

void* probeNext(int row)
{
    void* definition = nextDefinitions[row].load(std::memory_order_relaxed);
    if (definition == nullptr) {
        definition = dlsym(RTLD_NEXT, probeCallNames[row]);
        if (definition == nullptr)
            __builtin_trap();  // the C library lacks a function of the table: nothing to forward to
        nextDefinitions[row].store(definition, std::memory_order_relaxed);
    }
    return definition;
}

// Every row looked up as the program starts: dlsym takes the loader's lock,
// which a thread stopped by a scenario (the state thread) must never hold.
[[maybe_unused]] const bool everyRowLookedUp = [] {
    for (int row = 0; row < probeCallCount; ++row)
        probeNext(row);
    return true;
}();

std::vector<ProbeFinding> probeAllCalls()
{
    std::vector<ProbeFinding> findings;
    for (int row = 0; row < probeCallCount; ++row) {
        const long calls = probeCallsOf(row);
        if (calls == 0)
            continue;
        ProbeFinding finding{probeCallNames[row], calls, {}, {}};
        whereIs(probeFirstCallerOf(row), finding);
        findings.push_back(finding);
    }
    return findings;
}

std::vector<ProbeFinding> probeForbiddenCalls()
{
    std::vector<ProbeFinding> findings = probeAllCalls();
    std::erase_if(findings, [](const ProbeFinding& f) { return allowed(f.function); });
    return findings;
}

std::string describe(const std::vector<ProbeFinding>& findings)
{
    std::ostringstream text;
    for (const ProbeFinding& f : findings) {
        text << (&f == &findings.front() ? "" : "; ") << f.function << " " << f.calls
             << (f.calls == 1 ? " time" : " times") << ", first from " << f.firstCaller;
    }
    return text.str();
}

bool moduleImports(const std::string& file, std::vector<std::string>& names)
{
    std::ifstream list(file);
    if (!list)
        return false;
    names.clear();
    for (std::string name; std::getline(list, name);) {
        if (!name.empty())
            names.push_back(name);
    }
    return true;
}

std::vector<std::string> notInterposed(const std::vector<std::string>& imports)
{
    std::vector<std::string> missing;
    for (const std::string& name : imports) {
        if (std::none_of(std::begin(probeCallNames), std::end(probeCallNames),
                         [&](const char* interposed) { return name == interposed; }))
            missing.push_back(name);
    }
    return missing;
}
