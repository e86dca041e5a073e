// The value text over arbitrary doubles, as plain values and as normalised values
// of either parameter: whatever the value, the text stays inside its 128 units and
// has the written form, and the parse reads it back to its zero unit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "params/parameters.h"
#include "params_vst3/value_strings.h"

namespace {

bool isDigit(TChar unit) { return unit >= u'0' && unit <= u'9'; }

// An optional "-", then "inf", or digits (none for a NaN), ".", two digits, zero.
bool hasWrittenForm(const TChar* text, double plain)
{
    std::size_t at = 0;
    if (text[at] == u'-')
        ++at;
    if (text[at] == u'i')
        return text[at + 1] == u'n' && text[at + 2] == u'f' && text[at + 3] == 0 && std::fabs(plain) >= 9e122;
    std::size_t digits = at;
    while (at < 128 && isDigit(text[at]))
        ++at;
    if (at == digits && !std::isnan(plain))
        return false;
    return at + 3 < 128 && text[at] == u'.' && isDigit(text[at + 1]) && isDigit(text[at + 2]) &&
           text[at + 3] == 0;
}

void check(double plain, const TChar* text)
{
    if (!hasWrittenForm(text, plain))
        std::abort();
    // Finite texts read back to a finite value of the same magnitude, or less.
    if (text[0] != u'i' && text[1] != u'i' && !std::isnan(plain)) {
        double back;
        TCharToD(text, &back);
        if (!(std::fabs(back) <= std::fabs(plain) * (1 + 1e-12)))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    // Exactly a String128 on the heap, so a write past it is seen.
    auto* string = static_cast<TChar*>(std::malloc(sizeof(String128)));

    paramPlainToString(value, string);
    check(value, string);

    ParamID id = size > 8 && (data[8] & 1) ? parameterIdQ : parameterIdCutoff;
    if (paramValueToString(id, value, string) != kResultOk)
        std::abort();
    check(paramNormToPlain(parameterInData[paramRowOfId(id)], value), string);

    std::free(string);
    return 0;
}
