// The two parameters in the plug-in's own words: one row each, holding what any
// format tells its host about the parameter and how its values are converted
// and bounded. Each format builds its own records from the rows (the VST3
// ParameterInfo, the CLAP clap_param_info_t, the LV2 control port). Toward the
// host values are normalised (nominally 0 to 1); everywhere inside they are
// plain (Hz for Cutoff, the filter's Q for Q). The table is constant: nothing
// writes it at run time, so any thread may read it and call the operations
// below at any time.
#pragma once

#include <cstddef>
#include <cstdint>

// Rounding and mapping flags of a row. No other bit is looked at.
inline constexpr uint32_t paramFlagsSwitch = 3;  // either low bit: rounded to 0 or 1
inline constexpr uint32_t paramFlagInteger = 4;  // rounded to a whole number
inline constexpr uint32_t paramFlagMapLog = 8;   // logarithmic mapping

struct ParameterData {
    // How every host and saved project names the parameter, in every format
    // (VST3's ParamID, CLAP's clap_id): never changed.
    uint32_t id;
    // UTF-8 texts: the title, and the unit of the plain value ("" for none).
    const char* title;
    const char* unit;
    // The symbol of the parameter's LV2 control port, by which LV2 hosts and
    // their sessions name it: never changed.
    const char* symbol;
    int64_t index;  // engine input that receives the value: 0 cutoff, 1 Q
    double min;
    double max;
    double defaultValue;
    // defaultValue as paramPlainToNorm maps it, written out: the maths
    // library's log is no constant expression (the tests check the two agree).
    double defaultNormalised;
    uint32_t flags;
    double logRange;  // ln(max / min) with paramFlagMapLog, else 0
    // Discrete steps between min and max as a host's control offers them; 0 for
    // a continuous value.
    int32_t steps;
    bool automatable;
};

inline constexpr std::size_t parameterCount = 2;

inline constexpr uint32_t parameterIdCutoff = 0x6A566FCD;
inline constexpr uint32_t parameterIdQ = 113;

// The rows, in the order the host lists the parameters. Every two-entry array of
// plain values in the plug-in (the state blob among them) is in this row order.
inline constexpr ParameterData parameterInData[parameterCount] = {
    // Cutoff in Hz, mapped logarithmically; logRange is ln 1000, and the
    // default normalised value ln 50 / ln 1000.
    {.id = parameterIdCutoff, .title = "Cutoff", .unit = "Hz", .symbol = "cutoff", .index = 0,
     .min = 20.0, .max = 20000.0, .defaultValue = 1000.0, .defaultNormalised = 0.5663233347786729,
     .flags = paramFlagMapLog, .logRange = 6.907755278982137, .steps = 0, .automatable = true},
    // Q, mapped linearly; its default is its minimum.
    {.id = parameterIdQ, .title = "Q", .unit = "", .symbol = "q", .index = 1,
     .min = 0.5, .max = 10.0, .defaultValue = 0.5, .defaultNormalised = 0.0,
     .flags = 0, .logRange = 0.0, .steps = 0, .automatable = true},
};

// The row of the parameter id names; parameterCount for an id that names none.
// The one way from a host's parameter id to the row that describes, converts and
// bounds its values.
std::size_t paramRowOfId(uint32_t id);

// Normalised to plain and back, in double precision with the maths library's exp
// and log. Neither clamps its argument or its result: a normalised value outside
// 0 to 1 maps outside the plain range, and back.
double paramNormToPlain(const ParameterData& row, double normalised);
double paramPlainToNorm(const ParameterData& row, double plain);

// A plain value as it may be stored: a switch row gives 0 or 1 (1 from 0.5 up, a
// NaN gives 0); otherwise an integer row rounds halves away from zero; then the
// value is clamped to the row's range. A NaN that reaches the clamp passes it.
double paramRoundClamp(const ParameterData& row, double value);

// A plain value a host sends, as it is stored: false for a NaN, which is dropped
// (it would reach the filter's memory and silence every later sample), and
// dropped ahead of the rounding, which would make a switch row's NaN a 0;
// otherwise true, with stored the value through paramRoundClamp (infinities
// clamped like any other value out of range). A host's normalised value comes
// through paramNormToPlain first, which gives a NaN from a NaN and from nothing
// else, so a normalised NaN is dropped too.
bool paramStoredPlain(const ParameterData& row, double plain, double& stored);
