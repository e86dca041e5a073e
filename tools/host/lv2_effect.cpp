#include "host/lv2_effect.h"

#include <algorithm>
#include <mutex>

#include "host/lv2_instance.h"
#include "host/lv2_module.h"

namespace {

// The texts users read for the units a port may name; another unit is shown
// without one.
struct UnitText {
    const char* uri;
    const char* text;
};
constexpr UnitText unitTexts[] = {
    {"http://lv2plug.in/ns/extensions/units#hz", "Hz"},   {"http://lv2plug.in/ns/extensions/units#khz", "kHz"},
    {"http://lv2plug.in/ns/extensions/units#db", "dB"},   {"http://lv2plug.in/ns/extensions/units#ms", "ms"},
    {"http://lv2plug.in/ns/extensions/units#s", "s"},     {"http://lv2plug.in/ns/extensions/units#pc", "%"},
};

std::string unitTextOf(const std::string& uri)
{
    for (const UnitText& unit : unitTexts) {
        if (uri == unit.uri)
            return unit.text;
    }
    return "";
}

std::vector<EffectParameter> parametersOf(const Lv2Module& module)
{
    std::vector<EffectParameter> parameters;
    for (const Lv2ControlPort& port : module.controls)
        parameters.push_back({port.index, port.name, unitTextOf(port.unit), lv2PlainOfPosition(port, 0.0),
                              lv2PlainOfPosition(port, 1.0), port.defaultValue, 0});
    return parameters;
}

// One instance. LV2 makes an instance for one sample rate, which the effect
// interface gives only at activation: the plug-in's instance is made then,
// and made again for another rate. Until then, and across a new instance, the
// values set are kept here, normalised, by the parameter's position.
class Lv2EffectInstance final : public EffectInstance {
public:
    Lv2EffectInstance(const Lv2Module& opened, const std::vector<EffectParameter>& parameterList, std::mutex& lilv)
        : module(opened), list(parameterList), lilvLock(lilv)
    {
        for (const Lv2ControlPort& port : module.controls)
            normalized.push_back(lv2PositionOfPlain(port, port.defaultValue));
    }
    ~Lv2EffectInstance() override
    {
        std::lock_guard<std::mutex> hold(lilvLock);
        lv2InstanceDestroy(instance);
    }

    const std::vector<EffectParameter>& parameters() const override { return list; }
    double normalizedOf(uint32_t id, double plain) override { return lv2PositionOfPlain(*portOf(id), plain); }
    double plainOf(uint32_t id, double value) override { return lv2PlainOfPosition(*portOf(id), value); }
    // LV2 control ports have no value texts.
    std::optional<std::string> valueText(uint32_t, double) override { return std::nullopt; }
    double value(uint32_t id) override { return normalized[positionOf(id)]; }

    bool setParameter(uint32_t id, double value, int32_t offset) override
    {
        const std::size_t position = positionOf(id);
        if (offset != 0 || position >= normalized.size())
            return false;
        normalized[position] = value;
        if (instance.instance != nullptr)
            writePort(position);
        return true;
    }
    bool offsetsCarried() const override { return false; }

    bool activate(double sampleRate, int32_t, ProcessMode, std::string& error) override
    {
        if (instance.instance == nullptr || rate != sampleRate) {
            std::lock_guard<std::mutex> hold(lilvLock);
            lv2InstanceDestroy(instance);
            if (!lv2InstanceCreate(instance, module, sampleRate, error))
                return false;
            rate = sampleRate;
            for (std::size_t position = 0; position < normalized.size(); ++position)
                writePort(position);
        }
        lv2InstanceActivate(instance);
        return true;
    }
    void restart() override { lv2InstanceRestart(instance); }
    bool process(const float* input, float* output, int32_t count) override
    {
        lv2InstanceProcess(instance, input, output, static_cast<uint32_t>(count));
        return true;
    }

    bool hasState() const override { return false; }
    bool saveState(std::vector<unsigned char>&, std::string& error) override { return noState(error); }
    bool loadState(const std::vector<unsigned char>&, std::string& error) override { return noState(error); }

private:
    static bool noState(std::string& error)
    {
        error = "the LV2 plug-in keeps no state of its own: its control values are its state";
        return false;
    }
    // The position in list and normalized of the parameter id; past the end
    // for an id that is no control input.
    std::size_t positionOf(uint32_t id) const
    {
        const auto at = std::find_if(list.begin(), list.end(), [id](const EffectParameter& p) { return p.id == id; });
        return static_cast<std::size_t>(at - list.begin());
    }
    const Lv2ControlPort* portOf(uint32_t id) const { return &module.controls[positionOf(id)]; }
    // The port holds a plain value, as a float.
    void writePort(std::size_t position)
    {
        const Lv2ControlPort& port = module.controls[position];
        lv2InstanceSetControl(instance, port, static_cast<float>(lv2PlainOfPosition(port, normalized[position])));
    }

    const Lv2Module& module;
    const std::vector<EffectParameter>& list;
    std::mutex& lilvLock;
    std::vector<double> normalized;
    Lv2PluginInstance instance;
    double rate = 0.0;
};

class Lv2Effect final : public Effect {
public:
    ~Lv2Effect() override { lv2ModuleClose(module); }

    bool open(const std::string& path, std::string& error)
    {
        if (!lv2ModuleOpen(module, path, error))
            return false;
        list = parametersOf(module);
        details = {module.name, module.author, ""};
        return true;
    }

    const char* format() const override { return "LV2"; }
    const EffectAbout& about() const override { return details; }
    std::unique_ptr<EffectInstance> instantiate(std::string&) override
    {
        return std::make_unique<Lv2EffectInstance>(module, list, lilvLock);
    }

private:
    Lv2Module module;
    std::vector<EffectParameter> list;
    EffectAbout details;
    // lilv's world is one thread's at a time: making an instance loads the
    // plug-in's library into it and freeing one may unload it, so instances
    // of one effect made on several threads take turns for both.
    std::mutex lilvLock;
};

}  // namespace

std::unique_ptr<Effect> openLv2Effect(const std::string& path, std::string& error)
{
    auto effect = std::make_unique<Lv2Effect>();
    if (!effect->open(path, error))
        return nullptr;
    return effect;
}
