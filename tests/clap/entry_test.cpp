// The way in: clap_entry's init and deinit as counted, the factory and the
// descriptor of the one plug-in, and the instances it makes and refuses.
#include <cstring>
#include <initializer_list>
#include <string>

#include "clap/entry.h"
#include "support/heap_seam.h"
#include "clap_fixture.h"

// A const object at namespace scope is local to its file by default; extern makes this name the
// module's own entry.
extern "C" const clap_plugin_entry_t clap_entry;

namespace {

const void* factoryOf(const char* id)
{
    return clap_entry.get_factory(id);
}

TEST(ClapEntry, StatesTheVersionItFollows)
{
    // Written as numbers, not through the header's macros, so a change of the stated version shows
    // up here.
    EXPECT_EQ(clap_entry.clap_version.major, 1u);
    EXPECT_EQ(clap_entry.clap_version.minor, 2u);
    EXPECT_EQ(clap_entry.clap_version.revision, 10u);
}

// Several inits are allowed; each deinit undoes one, and the module offers its
// factory exactly while an init is not undone.
TEST(ClapEntry, OffersTheFactoryWhileAnInitIsNotUndone)
{
    // The count belongs to the whole process, so this needs every earlier test to have undone its
    // inits. Here it goes 0, 1, 2, 1, 0, stays 0 at the extra deinit, then 1 and 0 again.
    EXPECT_EQ(factoryOf(CLAP_PLUGIN_FACTORY_ID), nullptr) << "before the first init";
    ASSERT_TRUE(clap_entry.init("/some/where/quillmere.clap"));
    EXPECT_EQ(factoryOf(CLAP_PLUGIN_FACTORY_ID), &clapFactory);
    ASSERT_TRUE(clap_entry.init(nullptr)) << "a wrapper's init besides the host's";
    clap_entry.deinit();
    EXPECT_EQ(factoryOf(CLAP_PLUGIN_FACTORY_ID), &clapFactory) << "one init is still not undone";
    clap_entry.deinit();
    EXPECT_EQ(factoryOf(CLAP_PLUGIN_FACTORY_ID), nullptr);
    clap_entry.deinit();  // one too many: changes nothing
    // Had the extra deinit taken the count to -1, this init would only bring it back to 0 and the
    // factory would still be withheld.
    ASSERT_TRUE(clap_entry.init("quillmere.clap"));
    EXPECT_EQ(factoryOf(CLAP_PLUGIN_FACTORY_ID), &clapFactory) << "the extra deinit was not counted";
    clap_entry.deinit();
}

TEST(ClapEntry, KnowsOnlyThePluginFactory)
{
    // Initialised first, so that a null answer is due to the id and not to a missing init.
    ASSERT_TRUE(clap_entry.init(""));
    // The list type is spelled out because string literals and nullptr do not deduce to one
    // element type.
    for (const char* id : std::initializer_list<const char*>{"clap.plugin-factory.draft", "clap.plugin-invalidation-factory/1",
                           "clap.preset-discovery-factory/2", "clap.plugin-factor", "", nullptr}) {
        EXPECT_EQ(factoryOf(id), nullptr) << (id != nullptr ? id : "null");
    }
    clap_entry.deinit();
}

TEST(ClapFactory, DescribesOnePlugin)
{
    EXPECT_EQ(clapFactory.get_plugin_count(&clapFactory), 1u);
    const clap_plugin_descriptor_t* d = clapFactory.get_plugin_descriptor(&clapFactory, 0);
    // Compared by address, and fatal on a mismatch, since the lines below read through d.
    ASSERT_EQ(d, &clapDescriptor);
    EXPECT_EQ(clapFactory.get_plugin_descriptor(&clapFactory, 1), nullptr);
    EXPECT_EQ(clapFactory.get_plugin_descriptor(&clapFactory, UINT32_MAX), nullptr);

    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, "example.corvanel.quillmere");
    EXPECT_STREQ(d->name, "Lumivarden notch filter example");
    EXPECT_STREQ(d->vendor, "Corvanel");
    EXPECT_STREQ(d->url, "https://corvanel.example");
    EXPECT_STREQ(d->manual_url, "");
    EXPECT_STREQ(d->support_url, "");
    EXPECT_STREQ(d->version, "1.3.0.1");
    ASSERT_NE(d->description, nullptr);
    EXPECT_GT(std::strlen(d->description), 0u);
    EXPECT_EQ(std::strchr(d->description, '\n'), nullptr) << "one line";
    std::string features;
    // The list ends at a null pointer. A space follows each feature, the last too, so the
    // comparison fixes the order and the boundaries as well as the words.
    for (const char* const* f = d->features; *f != nullptr; ++f)
        features += std::string(*f) + " ";
    EXPECT_EQ(features, "audio-effect filter mono ");
}

// One create_plugin call that must return null. Each row spoils a single argument of an otherwise
// good call, so a failure points at one check; a new row should do the same.
struct Refusal {
    const char* what;
    const char* id;
    bool withHost;
    uint32_t hostMajor;
};

TEST(ClapFactory, CreatesOnlyForTheExactIdAndACompatibleHost)
{
    ClapHost host;
    const Refusal refusals[] = {
        {"an id with more appended", "example.corvanel.quillmere2", true, 1},
        {"a prefix of the id", "example.corvanel.quillmer", true, 1},
        {"another case", "Example.Corvanel.Quillmere", true, 1},
        {"an empty id", "", true, 1},
        {"no id", nullptr, true, 1},
        {"no host", "example.corvanel.quillmere", false, 1},
        {"a host of the development versions", "example.corvanel.quillmere", true, 0},
    };
    for (const Refusal& r : refusals) {
        // Set up again for each row, because the row before may have changed the major version.
        clapHostInit(host);
        host.host.clap_version.major = r.hostMajor;
        const long blocks = heapBlocksInUse();
        EXPECT_EQ(clapFactory.create_plugin(&clapFactory, r.withHost ? &host.host : nullptr, r.id), nullptr)
            << r.what;
        EXPECT_EQ(heapBlocksInUse(), blocks) << r.what;
    }
    EXPECT_EQ(host.extensionQueries, 0);
}

TEST(ClapFactory, AnInstanceIsOneBlockOfTheHeapAndFailsCleanlyWithoutIt)
{
    ClapHost host;
    clapHostInit(host);
    const long blocks = heapBlocksInUse();
    const clap_plugin_t* plugin = clapFactory.create_plugin(&clapFactory, &host.host, clapDescriptor.id);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->desc, &clapDescriptor) << "the factory's own descriptor";
    // The gain of one block shows only where the heap is counted; the equal counts before and
    // after are checked in either case.
    if (heapCounting()) {
        EXPECT_EQ(heapBlocksInUse(), blocks + 1);
    }
    EXPECT_EQ(clapPluginOf(plugin)->host, &host.host);
    plugin->destroy(plugin);
    EXPECT_EQ(heapBlocksInUse(), blocks);

    // The skip returns from the test here, after the checks that need no wrapped heap have run.
    if (!heapCounting())
        GTEST_SKIP() << "this linker cannot wrap the C heap";
    // The allocation to fail is picked by its size, so this must stay the size create_plugin asks
    // for.
    heapFailNextAllocationOf(sizeof(ClapPlugin));
    EXPECT_EQ(clapFactory.create_plugin(&clapFactory, &host.host, clapDescriptor.id), nullptr);
    EXPECT_EQ(heapBlocksInUse(), blocks);
    // The host was set up once, so these counts cover the instance made and destroyed above as
    // well as the failed attempt.
    EXPECT_EQ(host.extensionQueries + host.restartRequests + host.processRequests + host.callbackRequests, 0)
        << "create_plugin calls nothing of the host";
}

}  // namespace
