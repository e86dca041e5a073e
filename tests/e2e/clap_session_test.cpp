// The CLAP module in a host, end to end, through the built file and the host
// library: opened through clap_entry, counted inits, the factory's refusals,
// the lifecycle orders the standard allows and the misuse it forbids, and a
// session that automates, saves and restores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clap/ext/params.h"
#include "host/clap_instance.h"
#include "host/clap_module.h"
#include "support/loaded_module.h"
#include "support/param_ids.h"

namespace {

constexpr const char* pluginId = "example.corvanel.quillmere";

class ClapSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(clapModuleOpen(module, builtClapPath(), error)) << builtClapPath() << ": " << error;
        clapHostInit(host);
    }
    void TearDown() override { clapModuleClose(module); }

    const clap_plugin_t* create(const char* id = pluginId)
    {
        return module.factory->create_plugin(module.factory, &host.host, id);
    }

    ClapModule module;
    ClapHost host;
};

TEST_F(ClapSession, OpensThroughItsEntryAndListsOneAudioEffect)
{
    EXPECT_EQ(clapModuleFindPlugin(module, "audio-effect"), pluginId);
    EXPECT_EQ(clapModuleFindPlugin(module, "instrument"), "");
    EXPECT_EQ(module.factory->get_plugin_count(module.factory), 1u);
    EXPECT_EQ(module.entry->get_factory("clap.plugin-factory.x"), nullptr);
}

// A wrapper and a host may both init the module; the factory stays until the
// last deinit.
TEST_F(ClapSession, CountsItsInits)
{
    const clap_plugin_entry_t* entry = module.entry;
    ASSERT_TRUE(entry->init(builtClapPath()));
    entry->deinit();
    EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), module.factory);
    entry->deinit();
    EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr) << "every init undone";
    ASSERT_TRUE(entry->init(builtClapPath()));  // the one clapModuleClose undoes
    EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), module.factory);
}

TEST_F(ClapSession, CreatesOnlyForItsExactId)
{
    for (const char* id : {"example.corvanel.quillmere.", "example.corvanel", "quillmere", ""})
        EXPECT_EQ(create(id), nullptr) << id;
    const clap_plugin_t* plugin = create();
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->desc->id, pluginId);
    plugin->destroy(plugin);  // never initialised: the host may still destroy it
}

// Each step of the standard's lifecycle, in an order it allows, with the calls
// it forbids at that point and the answers they get.
TEST_F(ClapSession, AnswersTheLifecycleAsTheStandardSays)
{
    const clap_plugin_t* p = create();
    ASSERT_NE(p, nullptr);
    float sample = 0.5f;
    float* channel = &sample;
    clap_audio_buffer_t port{&channel, nullptr, 1, 0, 0};
    const clap_process_t block{-1, 1, nullptr, &port, &port, 1, 1, nullptr, nullptr};

    EXPECT_FALSE(p->activate(p, 48000.0, 1, 64)) << "before init";
    ASSERT_TRUE(p->init(p));
    EXPECT_FALSE(p->init(p)) << "a second init";
    EXPECT_EQ(p->get_extension(p, "clap.tail"), nullptr);
    EXPECT_NE(p->get_extension(p, CLAP_EXT_PARAMS), nullptr);
    EXPECT_FALSE(p->start_processing(p)) << "while inactive";
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(p->activate(p, 44100.0, 1, 64));
        EXPECT_FALSE(p->activate(p, 44100.0, 1, 64)) << "while active";
        EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_ERROR) << "before start_processing";
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(p->start_processing(p));
            EXPECT_FALSE(p->start_processing(p)) << "while processing";
            EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_CONTINUE);
            p->reset(p);
            p->stop_processing(p);
        }
        p->deactivate(p);
    }
    p->destroy(p);
}

// Automation at block starts reaches the saved state; the state restores a
// second instance's values; texts are the controller's with the unit.
TEST_F(ClapSession, AutomatesSavesAndRestores)
{
    ClapInstance first, second;
    std::string error;
    ASSERT_TRUE(clapInstanceCreate(first, module, pluginId, error)) << error;
    ASSERT_TRUE(clapInstanceActivate(first, 48000.0, 512, error)) << error;
    clapInstanceSetParameter(first, cutoffId, 0.5);
    clapInstanceSetParameter(first, qId, 0.5);
    std::vector<float> buffer(512, 0.25f);
    EXPECT_EQ(clapInstanceProcess(first, buffer.data(), buffer.data(), 512), CLAP_PROCESS_CONTINUE);
    std::vector<unsigned char> state;
    ASSERT_TRUE(clapInstanceGetState(first, state, error, 3)) << error;
    const float expected[2] = {632.4555320336758f, 5.25f};
    ASSERT_EQ(state.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(state.data(), expected, sizeof expected), 0);

    ASSERT_TRUE(clapInstanceCreate(second, module, pluginId, error)) << error;
    ASSERT_TRUE(clapInstanceSetState(second, state, error, 1)) << error;
    EXPECT_EQ(clapInstanceValue(second, qId), 0.5);
    char text[CLAP_NAME_SIZE];
    ASSERT_TRUE(second.params->value_to_text(second.plugin, cutoffId, clapInstanceValue(second, cutoffId), text,
                                             sizeof text));
    EXPECT_STREQ(text, "632.46 Hz") << "the stored 632.4555, rounded";
    EXPECT_FALSE(clapInstanceSetState(second, {1, 2, 3}, error));
    EXPECT_EQ(first.sink.pushed + second.sink.pushed, 0) << "the plug-in sends no events";
    clapInstanceDestroy(second);
    clapInstanceDestroy(first);
}

}  // namespace
