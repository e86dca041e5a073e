// A mono audio effect as this host drives it, whatever format it comes in. The
// render tool speaks only this; each format implements it in files of its own
// (vst3_effect.* over the VST3 lifecycle in plugin_instance.*) and has one row in
// the table in effect_formats.cpp.
//
// Values. A parameter has plain values, in its unit as a user reads them (Hz for
// a cutoff), and normalised values, 0 to 1 across its range, which is what a host
// automates: the tool interpolates automation in normalised values and hands
// every value over normalised. The conversions are the plug-in's own where the
// format has them (VST3: the controller's), else the mapping the format declares
// for the parameter (linear, or logarithmic where it says so). Either way
// plainOf(id, 0) and plainOf(id, 1) are the ends of the range, and a plain value
// outside the range has a normalised value outside 0 to 1.
//
// Threads. An Effect may be asked for instances from several threads at once;
// each format serialises whatever its standard requires. An instance is made,
// driven and destroyed by one thread, the one that made it (the tool runs one
// thread per file); instances of one effect may run on different threads at
// once. Nothing here is called from a real-time thread: the caller may allocate
// and wait, and so may the implementation.
//
// Failures. Operations that can fail return false (or null) and put one short
// reason in error, in words a user can act on and without the subject (the
// caller names the file or the option): "the plug-in refused the state".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A parameter as the plug-in reports it; fixed for the life of an instance.
struct EffectParameter {
    uint32_t id;          // the plug-in's own identifier (VST3 ParamID, CLAP clap_id, LV2 port index)
    std::string title;    // UTF-8, as the plug-in names it ("Cutoff")
    std::string unit;     // UTF-8, empty when it has none ("Hz")
    double lowest;        // the plain values at normalised 0 and 1
    double highest;
    double defaultPlain;  // the value a new instance starts on, plain
    int32_t steps;        // 0 for a continuous value, else the number of steps from lowest to highest (a switch has 1)
};

// Who made the plug-in, as it says, for the user to read; empty where the format
// does not tell (a VST3 factory without class details has no version).
struct EffectAbout {
    std::string name;     // "Lumivarden notch filter example"
    std::string vendor;   // "Corvanel"
    std::string version;  // "1.3.0.1"
};

// How the plug-in may expect to be run; a format that has no such notion
// ignores it.
enum class ProcessMode { realtime, offline };

// One instance: one mono input and one mono output of 32-bit float samples.
// Made inactive; activate() makes it ready to process. Destroying it takes it
// down from whatever state it is in, deactivating it first when active.
class EffectInstance {
public:
    virtual ~EffectInstance() = default;
    EffectInstance() = default;
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // ---- Parameters: in any state.

    // Every parameter, in the plug-in's order.
    virtual const std::vector<EffectParameter>& parameters() const = 0;
    // The plug-in's conversions for parameter id (one of parameters()). Plain
    // values outside the range convert outside 0 to 1; no clamping.
    virtual double normalizedOf(uint32_t id, double plain) = 0;
    virtual double plainOf(uint32_t id, double normalized) = 0;
    // The plug-in's own text for a normalised value, as a host shows it (VST3:
    // "632.45"), in UTF-8; nullopt where the format has no value texts or the
    // plug-in gives none for it.
    virtual std::optional<std::string> valueText(uint32_t id, double normalized) = 0;
    // The normalised value the instance holds now: its default, a restored
    // state's, or the last one set (which holds from the moment it is set, before
    // the plug-in's processing has taken it).
    virtual double value(uint32_t id) = 0;

    // Sets parameter id to a normalised value, as a host does when a user moves
    // it: the processing takes it at the start of the next process() call, or at
    // sample offset (0 to the count of that call, exclusive) when offset is not 0
    // and the format carries offsets (offsetsCarried()). A value set while
    // inactive waits for the first process() call after activation. Several
    // values for one parameter and offset before one call: the last holds. False
    // when the id is unknown, the offset is negative, or the format carries no
    // offsets and offset is not 0. (Whether the plug-in honours an offset or
    // takes the value at the block's start is the plug-in's business.)
    virtual bool setParameter(uint32_t id, double normalized, int32_t offset = 0) = 0;
    // Whether setParameter takes offsets inside a block (VST3 and CLAP do, LV2
    // control ports do not).
    virtual bool offsetsCarried() const = 0;

    // ---- Processing.

    // [inactive] Sets the instance up for blocks of 1 to maxBlock samples at
    // sampleRate and activates it. False with the reason when the plug-in refuses
    // any step; the instance is then inactive again.
    virtual bool activate(double sampleRate, int32_t maxBlock, ProcessMode mode, std::string& error) = 0;
    // [active] Deactivates and activates again at the same rate and block size:
    // the plug-in starts afresh (its filters empty) from the parameters it holds.
    virtual void restart() = 0;
    // [active] One block of count samples (0 to maxBlock) from input into output,
    // which do not overlap. Count 0 only hands over the parameters set since the
    // last call (input and output may then be null). False when the plug-in fails
    // the block; the output is then undefined.
    virtual bool process(const float* input, float* output, int32_t count) = 0;

    // ---- State: in any state.

    // Whether the plug-in has a state of its own to save and restore (VST3 and
    // CLAP do; an LV2 plug-in without the state extension does not: its control
    // ports are its state, and saveState and loadState then fail saying so).
    virtual bool hasState() const = 0;
    // The plug-in's state as it writes it (VST3: the processor's).
    virtual bool saveState(std::vector<unsigned char>& state, std::string& error) = 0;
    // Restores a state saved by an instance of the same plug-in; on success every
    // value() is the state's. False when the plug-in refuses it.
    virtual bool loadState(const std::vector<unsigned char>& state, std::string& error) = 0;
};

// An audio effect, opened from its file or bundle. It outlives its instances.
class Effect {
public:
    virtual ~Effect() = default;  // closes the file; every instance must be gone
    Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // "VST3", "CLAP", "LV2".
    virtual const char* format() const = 0;
    virtual const EffectAbout& about() const = 0;
    // [any thread, several at once] A new instance, inactive; null with the
    // reason when the plug-in cannot make one.
    virtual std::unique_ptr<EffectInstance> instantiate(std::string& error) = 0;
};

// Opens the first audio effect of the plug-in at path, in the format its name
// gives (a directory NAME.vst3, or a module file; see effect_formats.cpp). Null
// with the reason when the path is no plug-in of a known format, cannot be
// loaded, or holds no audio effect.
std::unique_ptr<Effect> openEffect(const std::string& path, std::string& error);
