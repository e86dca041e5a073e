// The parse over arbitrary UTF-16 units: it reads nothing past the first unit that
// does not fit its form. Each input is copied into a buffer that ends right at
// that unit, so the address sanitizer sees any read beyond it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "params/parameters.h"
#include "params_vst3/value_strings.h"

namespace {

bool isDigit(TChar unit) { return unit >= u'0' && unit <= u'9'; }

// How many units the parse may read: the form, and the unit that ends it. A point
// is read as part of the form, and the unit after it ends it unless it is a
// digit. Units of the input past count are taken as a zero unit.
std::size_t formLength(const TChar* units, std::size_t count)
{
    auto at = [&](std::size_t i) -> TChar { return i < count ? units[i] : 0; };
    std::size_t i = 0;
    if (at(i) == u'-')
        ++i;
    while (isDigit(at(i)))
        ++i;
    if (at(i) == u'.') {
        ++i;
        while (isDigit(at(i)))
            ++i;
    }
    return i + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::size_t count = size / sizeof(TChar);
    auto* units = static_cast<TChar*>(std::malloc((count + 1) * sizeof(TChar)));
    std::memcpy(units, data, count * sizeof(TChar));
    units[count] = 0;

    std::size_t length = formLength(units, count);
    auto* exact = static_cast<TChar*>(std::malloc(length * sizeof(TChar)));
    std::memcpy(exact, units, length * sizeof(TChar));

    double value = std::nan("");
    TCharToD(exact, &value);
    // The form has no way to a NaN, and what it reads is the same in any buffer.
    double again = std::nan("");
    TCharToD(units, &again);
    if (std::isnan(value) || std::memcmp(&value, &again, sizeof value) != 0)
        std::abort();

    double normalized = -1;
    ParamID id = count > 0 && (units[0] & 0x100) ? parameterIdQ : parameterIdCutoff;
    if (paramStringToValue(id, exact, &normalized) != kResultOk)
        std::abort();

    std::free(exact);
    std::free(units);
    return 0;
}
