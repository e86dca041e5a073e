// The parameters as a CLAP host sees them: the rows' ids, names and defaults,
// with every value the parameter's normalised value; the texts of the values
// the plug-in stores and the values of typed texts; and the values get_value
// reports after process and flush.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "clap_fixture.h"
#include "params_vst3/value_strings.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The place of 1000 Hz on a logarithmic scale from 20 to 20000 Hz: ln(1000 / 20) / ln(20000 / 20)
// = 3.912 / 6.908, about 0.5663.
constexpr double cutoffDefault = 0.5663233347786729;

class ClapParams : public ClapTest {
protected:
    void SetUp() override
    {
        ClapTest::SetUp();
        initialise();
    }

    // Returns the text written, or "(refused)", which no value's text equals. capacity is only
    // what the plug-in is told; it must not exceed the real buffer of CLAP_NAME_SIZE bytes. The
    // '#' fill keeps stray zeros from standing in for a terminator the plug-in failed to write.
    std::string text(clap_id id, double value, uint32_t capacity = CLAP_NAME_SIZE)
    {
        char out[CLAP_NAME_SIZE];
        std::memset(out, '#', sizeof out);
        if (!params().value_to_text(plugin, id, value, out, capacity))
            return "(refused)";
        return out;
    }
};

TEST_F(ClapParams, ListsCutoffAndQInTheControllersOrder)
{
    struct Expected {
        clap_id id;
        const char* name;
        double defaultValue;
    };
    const Expected expected[] = {{cutoffId, "Cutoff", cutoffDefault}, {qId, "Q", 0.0}};
    ASSERT_EQ(params().count(plugin), 2u);
    for (uint32_t index = 0; index < 2; ++index) {
        const Expected& e = expected[index];
        clap_param_info_t info;
        std::memset(&info, 0x5a, sizeof info);
        ASSERT_TRUE(params().get_info(plugin, index, &info));
        EXPECT_EQ(info.id, e.id);
        EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_STREQ(info.name, e.name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_EQ(info.default_value, e.defaultValue);
        EXPECT_EQ(value(e.id), e.defaultValue) << "get_value right after init is the default, exactly";
    }
    clap_param_info_t info;
    EXPECT_FALSE(params().get_info(plugin, 2, &info));
    EXPECT_FALSE(params().get_info(plugin, UINT32_MAX, &info));
    EXPECT_FALSE(params().get_info(plugin, 0, nullptr));
    EXPECT_FALSE(params().get_value(plugin, qId, nullptr));
}

TEST_F(ClapParams, RefusesIdsThatNameNoParameter)
{
    double out = 0.25;
    char text[16] = "untouched";
    for (clap_id id : {clap_id{0}, clap_id{1}, clap_id{112}, clap_id{114}, clap_id{0x6a566fce}, CLAP_INVALID_ID}) {
        EXPECT_FALSE(params().get_value(plugin, id, &out)) << id;
        EXPECT_FALSE(params().value_to_text(plugin, id, 0.5, text, sizeof text)) << id;
        EXPECT_FALSE(params().text_to_value(plugin, id, "1000", &out)) << id;
    }
    EXPECT_EQ(out, 0.25);
    EXPECT_STREQ(text, "untouched");
}

// The text of the value the plug-in will use: the host's value through the
// stored-value rule, as the 32-bit float the filter runs with, its two
// decimals rounded, and the unit.
TEST_F(ClapParams, ShowsTheStoredValueWithTheUnit)
{
    struct Case {
        clap_id id;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {cutoffId, 0.0, "20.00 Hz"},
        {cutoffId, 0.5, "632.46 Hz"},             // 632.455505...
        {cutoffId, cutoffDefault, "1000.00 Hz"},  // 999.9999999999999 is stored as the float 1000
        {cutoffId, 1.0, "20000.00 Hz"},           // 19999.999999999996 likewise as 20000
        {cutoffId, 1.5, "20000.00 Hz"},           // clamped, as the value is stored
        {cutoffId, -1.0, "20.00 Hz"},
        {cutoffId, 1e300, "20000.00 Hz"},
        {cutoffId, -std::numeric_limits<double>::infinity(), "20.00 Hz"},
        {qId, 0.0, "0.50"},
        {qId, 0.25, "2.88"},  // 2.875: a half, away from zero
        {qId, 0.5, "5.25"},
        {qId, 0.7, "7.15"},   // 7.1499996...
        {qId, 1.0, "10.00"},
        {qId, -0.1, "0.50"},
        {qId, 2.0, "10.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.id, c.value), c.text) << c.id << " at " << c.value;
}

// A NaN names no value: the plug-in would drop it.
TEST_F(ClapParams, HasNoTextForANaN)
{
    EXPECT_EQ(text(cutoffId, nan), "(refused)");
    EXPECT_EQ(text(qId, -nan), "(refused)");
}

TEST_F(ClapParams, ATextThatDoesNotFitIsRefusedWhole)
{
    EXPECT_EQ(text(cutoffId, 0.5, 10), "632.46 Hz") << "nine bytes and the zero";
    EXPECT_EQ(text(cutoffId, 0.5, 9), "(refused)");
    EXPECT_EQ(text(qId, 1.0, 6), "10.00");
    EXPECT_EQ(text(qId, 1.0, 5), "(refused)");
    EXPECT_EQ(text(qId, 1.0, 0), "(refused)");
    EXPECT_FALSE(params().value_to_text(plugin, qId, 1.0, nullptr, 16));
}

// Typed text reads as the controller reads it, to the bit: the digits with an
// optional sign and point, and nothing after them.
TEST_F(ClapParams, ReadsTypedTextAsTheControllerDoes)
{
    struct Case {
        clap_id id;
        const char* text;
        const char16_t* controllerText;
    };
    const Case cases[] = {
        {cutoffId, "1000", u"1000"},
        {cutoffId, "632.46 Hz", u"632.46"},
        {cutoffId, "999.99", u"999.99"},
        {cutoffId, "30000", u"30000"},
        {cutoffId, "0", u"0"},
        {qId, "5.25", u"5.25"},
        {qId, "5.24", u"5.24"},
        {qId, ".5", u".5"},
        {qId, "-0.5", u"-0.5"},
        {qId, "1e3", u"1"},
        {qId, "1.2.3", u"1.2"},
        {qId, "3.14159", u"3.14159"},
        {qId, "+5", u""},
        {qId, " 5", u""},
        {qId, "", u""},
        {qId, "\xc2\xb5", u""},  // a UTF-8 sequence is no digit
    };
    for (const Case& c : cases) {
        double clap = nan;
        ASSERT_TRUE(params().text_to_value(plugin, c.id, c.text, &clap)) << c.text;
        double controller = nan;
        ASSERT_EQ(paramStringToValue(c.id, c.controllerText, &controller), kResultOk);
        EXPECT_EQ(std::memcmp(&clap, &controller, sizeof clap), 0)
            << '"' << c.text << "\" gives " << clap << ", the controller " << controller;
    }
    double out = 0.25;
    EXPECT_FALSE(params().text_to_value(plugin, qId, nullptr, &out));
    EXPECT_FALSE(params().text_to_value(plugin, qId, "1", nullptr));
    EXPECT_EQ(out, 0.25);
}

// Shown, read back and shown again, a value keeps its text, for every value a
// host can send: across each parameter's normalised range and beyond it, at
// random, and at every stored value in a sweep of the floats of its range,
// where the digits change.
TEST_F(ClapParams, ATextReadBackGivesAValueWithTheSameText)
{
    for (clap_id id : {cutoffId, qId}) {
        const ParameterData& row = parameterInData[id == cutoffId ? 0 : 1];
        std::vector<double> values;
        for (int step = -1000; step <= 11000; ++step)
            values.push_back(step / 10000.0);
        std::mt19937_64 random(id);
        std::uniform_real_distribution<double> anywhere(0.0, 1.0);
        for (int i = 0; i < 20000; ++i)
            values.push_back(anywhere(random));
        const uint32_t first = std::bit_cast<uint32_t>(static_cast<float>(row.min));
        const uint32_t last = std::bit_cast<uint32_t>(static_cast<float>(row.max));
        for (uint32_t bits = first; bits <= last; bits += 251)
            values.push_back(paramPlainToNorm(row, static_cast<double>(std::bit_cast<float>(bits))));

        int failures = 0;
        for (double value : values) {
            const std::string shown = text(id, value);
            double back = nan;
            ASSERT_TRUE(params().text_to_value(plugin, id, shown.c_str(), &back));
            const std::string again = text(id, back);
            if (again != shown && ++failures <= 10)
                ADD_FAILURE() << row.title << " at " << value << " shows \"" << shown << "\", read back "
                              << back << " shows \"" << again << '"';
        }
        EXPECT_EQ(failures, 0) << row.title << ", of " << values.size() << " values";
    }
}

// get_value reports what process and flush left: the same changes through
// either give the same values.
TEST_F(ClapParams, ValuesTakenByFlushAndByProcessReadTheSame)
{
    struct Change {
        clap_id id;
        double value;
        double reads;  // as get_value reports it: the normalised value of the stored plain one
    };
    const Change changes[] = {
        {cutoffId, 0.0, 0.0},
        {cutoffId, 1.0, 1.0},
        {cutoffId, 1.5, 1.0},  // clamped to 20000 Hz
        {qId, 0.5, 0.5},
        {qId, -1.0, 0.0},
        {qId, 2.0, 1.0},
    };
    for (const Change& c : changes) {
        addValue(c.id, c.value);
        flush();
        EXPECT_EQ(value(c.id), c.reads) << "flushed while inactive: " << c.id << " at " << c.value;
    }
    activate();
    for (const Change& c : changes) {
        addValue(c.id, 0.3);
        flush();
        addValue(c.id, c.value);
        flush();
        EXPECT_EQ(value(c.id), c.reads) << "flushed while active: " << c.id << " at " << c.value;
    }
    ASSERT_TRUE(plugin->start_processing(plugin));
    float sample = 0.0f;
    for (const Change& c : changes) {
        addValue(c.id, 0.3);
        addValue(c.id, c.value, 0);
        process(&sample, &sample, 1);
        EXPECT_EQ(value(c.id), c.reads) << "processed: " << c.id << " at " << c.value;
    }
}

TEST_F(ClapParams, AFlushWithoutEventsChangesNothing)
{
    params().flush(plugin, nullptr, &sink.list);
    flush();
    EXPECT_EQ(value(cutoffId), cutoffDefault);
    EXPECT_EQ(value(qId), 0.0);
}

}  // namespace
