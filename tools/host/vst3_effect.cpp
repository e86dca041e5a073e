/*
 * Presents a plug-in module as an Effect and each running PluginInstance as an EffectInstance. The
 * effect keeps the module open and remembers the id of the class it found; instantiate creates
 * instances from the two. An instance calls into the module's code even while it is destroyed, so
 * it must go before the effect that made it. The parameter list is read once at creation and
 * afterwards decides which ids may be set.
 */
#include "host/vst3_effect.h"

#include <algorithm>
#include <cstring>

#include "host/plugin_instance.h"
#include "host/plugin_module.h"
#include "host/utf16_text.h"

namespace {

// A fixed-size text field that is full may lack a terminator, so the search for its end stops at
// capacity.
std::string textOf(const char* field, size_t capacity)
{
    return std::string(field, strnlen(field, capacity));
}

// Calls other than parameters() need a create that succeeded, as they go straight to the
// controller or processor. The destructor's body takes the instance down while context, a member,
// still exists; the plug-in may call on it until then.
class Vst3Instance final : public EffectInstance {
public:
    Vst3Instance() { hostContextInit(context); }
    ~Vst3Instance() override { instanceDestroy(instance); }

    bool create(const PluginModule& module, const char* cid, std::string& error)
    {
        if (!instanceCreate(instance, module, cid, asUnknown(context), error))
            return false;
        // Read after the instance is complete, since the list comes from its controller.
        list = listParameters();
        return true;
    }

    const std::vector<EffectParameter>& parameters() const override { return list; }

    double normalizedOf(uint32_t id, double plain) override
    {
        return controller()->vtbl->plainParamToNormalized(controller(), id, plain);
    }

    double plainOf(uint32_t id, double normalized) override
    {
        return controller()->vtbl->normalizedParamToPlain(controller(), id, normalized);
    }

    std::optional<std::string> valueText(uint32_t id, double normalized) override
    {
        // Zeroed first, so the text is empty if the plug-in reports success without writing any.
        String128 text{};
        if (controller()->vtbl->getParamStringByValue(controller(), id, normalized, text) != kResultOk)
            return std::nullopt;
        return utf8FromUtf16(text, 128);
    }

    double value(uint32_t id) override { return controller()->vtbl->getParamNormalized(controller(), id); }

    bool setParameter(uint32_t id, double normalized, int32_t offset) override
    {
        // Only ids in the list get through, so a parameter whose info the controller refused
        // cannot be set. The call below can still return false, when the next block has no room
        // for another parameter.
        if (offset < 0 || !known(id))
            return false;
        return instanceSetParameter(instance, id, normalized, offset);
    }

    bool offsetsCarried() const override { return true; }

    bool activate(double sampleRate, int32_t maxBlock, ProcessMode mode, std::string& error) override
    {
        // Any mode other than offline runs as realtime.
        return instanceActivate(instance, sampleRate, maxBlock, mode == ProcessMode::offline ? kOffline : kRealtime,
                                error);
    }

    void restart() override { instanceRestart(instance); }

    bool process(const float* input, float* output, int32_t count) override
    {
        return instanceProcess(instance, input, output, count) == kResultOk;
    }

    bool hasState() const override { return true; }

    bool saveState(std::vector<unsigned char>& state, std::string& error) override
    {
        return instanceGetState(instance, state, error);
    }

    bool loadState(const std::vector<unsigned char>& state, std::string& error) override
    {
        return instanceSetState(instance, state, error);
    }

private:
    IEditController* controller() const { return instance.controller; }

    bool known(uint32_t id) const
    {
        return std::any_of(list.begin(), list.end(), [id](const EffectParameter& p) { return p.id == id; });
    }

    // Turns the controller's normalized description into plain values by converting 0, 1 and the
    // default. With a controller that maps 0 to 1 linearly onto -24 to 24, a default of 0.5 is
    // listed as minimum -24, maximum 24 and default 0.
    std::vector<EffectParameter> listParameters() const
    {
        std::vector<EffectParameter> parameters;
        IEditController* c = controller();
        const int32 count = c->vtbl->getParameterCount(c);
        for (int32 index = 0; index < count; ++index) {
            ParameterInfo info{};
            // A skipped entry shifts those after it, so a position in the list need not be the
            // controller's index; parameters are addressed by id.
            if (c->vtbl->getParameterInfo(c, index, &info) != kResultOk)
                continue;
            // The values are matched by position, so their order must follow the fields of
            // EffectParameter.
            parameters.push_back({info.id, utf8FromUtf16(info.title, 128), utf8FromUtf16(info.units, 128),
                                  c->vtbl->normalizedParamToPlain(c, info.id, 0.0),
                                  c->vtbl->normalizedParamToPlain(c, info.id, 1.0),
                                  c->vtbl->normalizedParamToPlain(c, info.id, info.defaultNormalizedValue),
                                  info.stepCount});
        }
        return parameters;
    }

    HostContext context{};  // the plug-in may hold it until it is terminated
    PluginInstance instance;
    std::vector<EffectParameter> list;
};

class Vst3Effect final : public Effect {
public:
    // Also covers an open that failed after the module was loaded, for instance because it has no
    // effect class; closing a module that is already closed does nothing.
    ~Vst3Effect() override { pluginModuleClose(module); }

    bool open(const std::string& path, std::string& error)
    {
        if (!pluginModuleOpen(module, path, error))
            return false;
        if (!pluginModuleFindClass(module, "Audio Module Class", "Fx", cid)) {
            error = "has no audio effect class";
            return false;
        }
        // Starts zeroed, so whatever the factory does not tell comes out as an empty text.
        PClassInfo2 info{};
        pluginModuleClassInfo(module, cid, info);
        details = {textOf(info.name, sizeof info.name), textOf(info.vendor, sizeof info.vendor),
                   textOf(info.version, sizeof info.version)};
        return true;
    }

    const char* format() const override { return "VST3"; }
    const EffectAbout& about() const override { return details; }

    std::unique_ptr<EffectInstance> instantiate(std::string& error) override
    {
        auto instance = std::make_unique<Vst3Instance>();
        // On failure the unique_ptr destroys the new object; instanceCreate has already taken its
        // instance down, so the second teardown does nothing.
        if (!instance->create(module, cid, error))
            return nullptr;
        return instance;
    }

private:
    PluginModule module;
    TUID cid{};
    EffectAbout details;
};

}  // namespace

// Returns null with the reason in error when the open fails; the effect is destroyed on that
// return, which closes its module.
std::unique_ptr<Effect> openVst3Effect(const std::string& path, std::string& error)
{
    auto effect = std::make_unique<Vst3Effect>();
    if (!effect->open(path, error))
        return nullptr;
    return effect;
}
