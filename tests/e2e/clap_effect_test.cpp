// The effect interface over the CLAP format, on the built quillmere.clap beside
// the built VST3 bundle: the same plug-in as the render tool sees it, its
// parameters read from the module's texts, values that wait for the next block
// and take effect at their offsets, and the state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/effect.h"
#include "support/loaded_module.h"
#include "support/param_ids.h"

namespace {

std::unique_ptr<EffectInstance> instanceOf(Effect& effect)
{
    std::string error;
    std::unique_ptr<EffectInstance> instance = effect.instantiate(error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

class ClapEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        clap = openEffect(builtClapPath(), error);
        ASSERT_NE(clap, nullptr) << error;
        vst3 = openEffect(builtModulePath(), error);
        ASSERT_NE(vst3, nullptr) << error;
    }

    std::unique_ptr<Effect> clap, vst3;
};

TEST_F(ClapEffect, IsTheSamePlugInAsTheVst3Bundle)
{
    EXPECT_STREQ(clap->format(), "CLAP");
    EXPECT_EQ(clap->about().name, vst3->about().name);
    EXPECT_EQ(clap->about().vendor, "Corvanel");
    EXPECT_EQ(clap->about().version, "1.3.0.1");
    const auto c = instanceOf(*clap);
    const auto v = instanceOf(*vst3);
    ASSERT_TRUE(c && v);
    ASSERT_EQ(c->parameters().size(), v->parameters().size());
    for (size_t i = 0; i < v->parameters().size(); ++i) {
        const EffectParameter& p = c->parameters()[i];
        const EffectParameter& q = v->parameters()[i];
        SCOPED_TRACE(q.title);
        EXPECT_EQ(p.id, q.id);
        EXPECT_EQ(p.title, q.title);
        EXPECT_EQ(p.unit, q.unit) << "read from the module's texts";
        EXPECT_EQ(p.steps, 0);
        EXPECT_EQ(p.lowest, q.lowest);
        // The texts have two decimals: CLAP's show the value the plug-in stores,
        // rounded (20000 for the highest cutoff), VST3's the host's own value,
        // cut off (19999.99).
        EXPECT_NEAR(p.highest, q.highest, 0.0101);
        EXPECT_NEAR(p.defaultPlain, q.defaultPlain, 0.0101);
        for (double plain : {p.lowest, 60.0, 1000.0, 8.0, 2.5})
            EXPECT_EQ(c->normalizedOf(p.id, plain), v->normalizedOf(q.id, plain)) << plain;
        EXPECT_NEAR(c->plainOf(p.id, 0.5), v->plainOf(q.id, 0.5), 0.0101);
        EXPECT_TRUE(c->valueText(p.id, 0.5)->ends_with(q.unit.empty() ? "" : " " + q.unit));
    }
    EXPECT_TRUE(c->offsetsCarried());
    EXPECT_TRUE(c->hasState());
}

// A value set holds from the moment it is set; the plug-in takes it at its
// offset in the next block, which sounds as the block split there.
TEST_F(ClapEffect, ValuesWaitForTheNextBlockAndTakeEffectAtTheirOffsets)
{
    std::vector<float> input(256);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>((i * 37) % 101) / 101.0f - 0.5f;
    std::vector<float> whole(256), split(256);
    std::string error;
    {
        const auto c = instanceOf(*clap);
        ASSERT_TRUE(c->activate(48000.0, 256, ProcessMode::offline, error)) << error;
        EXPECT_TRUE(c->setParameter(cutoffId, 0.8, 100));
        EXPECT_EQ(c->value(cutoffId), 0.8) << "before the block has taken it";
        EXPECT_FALSE(c->setParameter(cutoffId, 0.8, -1));
        EXPECT_FALSE(c->setParameter(1, 0.8, 0));
        ASSERT_TRUE(c->process(input.data(), whole.data(), 256));
    }
    const auto c = instanceOf(*clap);
    ASSERT_TRUE(c->activate(48000.0, 256, ProcessMode::offline, error)) << error;
    ASSERT_TRUE(c->process(input.data(), split.data(), 100));
    c->setParameter(cutoffId, 0.8);
    ASSERT_TRUE(c->process(input.data() + 100, split.data() + 100, 156));
    EXPECT_EQ(split, whole);

    std::vector<unsigned char> state;
    ASSERT_TRUE(c->saveState(state, error)) << error;
    const auto other = instanceOf(*clap);
    ASSERT_TRUE(other->loadState(state, error)) << error;
    EXPECT_EQ(other->value(cutoffId), c->value(cutoffId));
    EXPECT_FALSE(other->loadState({1, 2, 3}, error));
}

}  // namespace
