/*
 * Puts a CLAP plug-in behind the host's effect interface. openClapEffect loads the module, picks a
 * plug-in and returns an effect that makes instances of it; an instance must be gone before its
 * effect, whose destructor unloads the code the instance runs. Values move between three scales:
 * the position from 0 to 1 that callers use, the plug-in's own value, and the number in the
 * plug-in's text. A value that is set waits as an event until process delivers it, and until then
 * the map of set values answers for the plug-in.
 */
#include "host/clap_effect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "host/clap_instance.h"
#include "host/clap_module.h"

namespace {

// A plug-in's text of a value: the number it begins with, and what follows it
// after blanks, which is the unit ("632.45 Hz"). No number: nullopt.
struct ValueText {
    double number;
    std::string unit;
};

// "632.45 Hz" gives 632.45 and "Hz". from_chars skips no leading blanks, so " 5" has no number
// here, and neither has "Off".
std::optional<ValueText> readValueText(const std::string& text)
{
    double number = 0.0;
    const char* end = text.data() + text.size();
    const auto [after, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc())
        return std::nullopt;
    const char* unit = std::find_if(after, end, [](char c) { return c != ' '; });
    return ValueText{number, std::string(unit, end)};
}

// A plain value as the text a user would type: fixed notation, as short as
// reads back to the same double.
std::string typedText(double plain)
{
    // The largest double has 309 digits before the point, and the tiniest ones also stay under 400
    // characters.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, plain, std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// create must succeed before the parameter and processing methods are called: they use the plug-in
// and its extensions unchecked.
class ClapEffectInstance final : public EffectInstance {
public:
    ~ClapEffectInstance() override { clapInstanceDestroy(instance); }

    bool create(const ClapModule& module, const std::string& id, std::string& error)
    {
        if (!clapInstanceCreate(instance, module, id, error))
            return false;
        listParameters();
        return true;
    }

    const std::vector<EffectParameter>& parameters() const override { return list; }

    // The plain value goes to the plug-in as typed text, since the plug-in's own value may be on
    // another scale. When the text is refused, plain itself is taken as the plug-in's value,
    // undoing whatever the refusing call wrote. An unknown id gives NaN.
    double normalizedOf(uint32_t id, double plain) override
    {
        const clap_param_info_t* info = infoOf(id);
        double value = plain;
        if (info != nullptr && !instance.params->text_to_value(instance.plugin, id, typedText(plain).c_str(), &value))
            value = plain;
        return info != nullptr ? positionOf(*info, value) : NAN;
    }

    // Reads the number out of the plug-in's text, so the result is as precise as that text. When
    // the text holds no number, the plug-in's own value stands in.
    double plainOf(uint32_t id, double normalized) override
    {
        const clap_param_info_t* info = infoOf(id);
        if (info == nullptr)
            return NAN;
        const std::optional<ValueText> text = textOf(id, valueAt(*info, normalized));
        return text ? text->number : valueAt(*info, normalized);
    }

    std::optional<std::string> valueText(uint32_t id, double normalized) override
    {
        const clap_param_info_t* info = infoOf(id);
        if (info == nullptr)
            return std::nullopt;
        char text[CLAP_NAME_SIZE];
        if (!instance.params->value_to_text(instance.plugin, id, valueAt(*info, normalized), text, sizeof text))
            return std::nullopt;
        return std::string(text);
    }

    double value(uint32_t id) override
    {
        const clap_param_info_t* info = infoOf(id);
        if (info == nullptr)
            return NAN;
        if (const auto waiting = set.find(id); waiting != set.end())
            return waiting->second;
        return positionOf(*info, clapInstanceValue(instance, id));
    }

    bool setParameter(uint32_t id, double normalized, int32_t offset) override
    {
        const clap_param_info_t* info = infoOf(id);
        // A negative offset would become a huge event time: -1 would turn into 4294967295.
        if (offset < 0 || info == nullptr)
            return false;
        clapInstanceSetParameter(instance, id, valueAt(*info, normalized), static_cast<uint32_t>(offset));
        // The event holds the plug-in's value, the map the position. Setting an id twice queues
        // two events but keeps just the later call's position here.
        set[id] = normalized;
        return true;
    }

    bool offsetsCarried() const override { return true; }

    // CLAP's render mode is an extension of its own, which the plug-ins this
    // host drives need not offer: the mode is not told.
    bool activate(double sampleRate, int32_t maxBlock, ProcessMode, std::string& error) override
    {
        rate = sampleRate;
        block = static_cast<uint32_t>(maxBlock);
        return clapInstanceActivate(instance, rate, block, error);
    }

    void restart() override
    {
        std::string error;
        clapInstanceRestart(instance, rate, block, error);
    }

    // A block of no frames hands the values over through flush, which the
    // standard has for that, with processing stopped around it.
    bool process(const float* input, float* output, int32_t count) override
    {
        // Both paths below hand the waiting events over, so from here on the plug-in answers for
        // its own values.
        set.clear();
        if (count == 0) {
            const clap_plugin_t* plugin = instance.plugin;
            if (instance.processing)
                plugin->stop_processing(plugin);
            clapInstanceFlush(instance);
            instance.processing = plugin->start_processing(plugin);
            return instance.processing;
        }
        return clapInstanceProcess(instance, input, output, static_cast<uint32_t>(count)) != CLAP_PROCESS_ERROR;
    }

    bool hasState() const override { return true; }

    bool saveState(std::vector<unsigned char>& state, std::string& error) override
    {
        return clapInstanceGetState(instance, state, error);
    }

    bool loadState(const std::vector<unsigned char>& state, std::string& error) override
    {
        if (!clapInstanceSetState(instance, state, error))
            return false;
        // Values set before the load would otherwise be laid over the loaded state in the next
        // block. After a refused load they stay waiting.
        set.clear();
        clapEventsClear(instance.events);
        return true;
    }

private:
    // The pointer leads into infos, which is filled once, in listParameters, and left alone after
    // that, so it stays valid.
    const clap_param_info_t* infoOf(uint32_t id) const
    {
        const auto at = std::find_if(infos.begin(), infos.end(), [id](const clap_param_info_t& i) { return i.id == id; });
        return at != infos.end() ? &*at : nullptr;
    }

    // With a range of -12 to 12, position 0.75 gives -12 + 0.75 * 24 = 6. Nothing is clamped: a
    // position above 1 gives a value above the maximum.
    static double valueAt(const clap_param_info_t& info, double normalized)
    {
        return info.min_value + normalized * (info.max_value - info.min_value);
    }

    // The inverse of valueAt: 6 gives 18 / 24 = 0.75. The divisor is above zero because
    // listParameters drops parameters whose maximum is not above their minimum.
    static double positionOf(const clap_param_info_t& info, double value)
    {
        return (value - info.min_value) / (info.max_value - info.min_value);
    }

    std::optional<ValueText> textOf(uint32_t id, double value)
    {
        char text[CLAP_NAME_SIZE];
        if (!instance.params->value_to_text(instance.plugin, id, value, text, sizeof text))
            return std::nullopt;
        return readValueText(text);
    }

    void listParameters()
    {
        const uint32_t count = instance.params->count(instance.plugin);
        for (uint32_t index = 0; index < count; ++index) {
            clap_param_info_t info{};
            if (instance.params->get_info(instance.plugin, index, &info) && info.max_value > info.min_value)
                infos.push_back(info);
        }
        // plainOf looks parameters up in infos, so infos must be filled before this loop.
        for (const clap_param_info_t& info : infos) {
            const std::optional<ValueText> text = textOf(info.id, info.default_value);
            const bool stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
            // strnlen stops at the end of the array should the name lack its terminator. The last
            // field is the number of steps: 3 for a stepped range of 0 to 3, and 0 for a
            // continuous parameter.
            list.push_back({info.id, std::string(info.name, strnlen(info.name, sizeof info.name)),
                            text ? text->unit : std::string(), plainOf(info.id, 0.0), plainOf(info.id, 1.0),
                            plainOf(info.id, positionOf(info, info.default_value)),
                            stepped ? static_cast<int32_t>(info.max_value - info.min_value) : 0});
        }
    }

    ClapInstance instance;
    std::vector<clap_param_info_t> infos;  // those with a range, in the plug-in's order
    std::vector<EffectParameter> list;
    std::map<uint32_t, double> set;  // the values set since the last block, normalised
    double rate = 0.0;
    uint32_t block = 0;
};

class ClapEffect final : public Effect {
public:
    ~ClapEffect() override { clapModuleClose(module); }

    bool open(const std::string& path, std::string& error)
    {
        if (!clapModuleOpen(module, path, error))
            return false;
        // When no plug-in fits, the module stays loaded until the destructor closes it.
        id = clapModuleFindPlugin(module, "audio-effect");
        if (id.empty()) {
            error = "has no audio effect";
            return false;
        }
        const clap_plugin_factory_t* factory = module.factory;
        for (uint32_t index = 0; index < factory->get_plugin_count(factory); ++index) {
            const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, index);
            if (d != nullptr && d->id != nullptr && id == d->id)
                details = {textOr(d->name), textOr(d->vendor), textOr(d->version)};
        }
        return true;
    }

    const char* format() const override { return "CLAP"; }
    const EffectAbout& about() const override { return details; }

    std::unique_ptr<EffectInstance> instantiate(std::string& error) override
    {
        auto instance = std::make_unique<ClapEffectInstance>();
        if (!instance->create(module, id, error))
            return nullptr;
        return instance;
    }

private:
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    static std::string textOr(const char* text) { return text != nullptr ? text : ""; }

    ClapModule module;
    std::string id;
    EffectAbout details;
};

}  // namespace

std::unique_ptr<Effect> openClapEffect(const std::string& path, std::string& error)
{
    auto effect = std::make_unique<ClapEffect>();
    if (!effect->open(path, error))
        return nullptr;
    return effect;
}
