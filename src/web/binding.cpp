// The browser binding's functions (binding.h), each a call or two of the core.
#include "web/binding.h"

#include <stdlib.h>
#include <string.h>

#include <limits>

#include "instance/exchange.h"
#include "instance/process_frame.h"
#include "instance/value_texts.h"

// The answer of the functions that return a double when an id or row names no parameter. A caller
// has to test for it with an is-NaN check, since a NaN equals nothing, itself included.
static constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

WebInstance* qmWebCreate(float sampleRate)
{
    // Every byte starts at zero, which for the core's syncLock means free.
    auto* instance = static_cast<WebInstance*>(calloc(1, sizeof(WebInstance)));
    if (instance == nullptr)
        return nullptr;
    // The defaults go in before the activation, which settles the filter on the values it finds.
    coreInit(instance->core);
    coreActivate(instance->core, sampleRate);
    return instance;
}

void qmWebDestroy(WebInstance* instance)
{
    free(instance);
}

int32_t qmWebSetPlain(WebInstance* instance, uint32_t id, double plain)
{
    // A row at or past parameterCount means an unknown id; the test must come before the row is
    // used as an index.
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return -1;
    return coreSetPlain(instance->core, row, plain) ? 1 : 0;
}

int32_t qmWebSetNormalised(WebInstance* instance, uint32_t id, double normalised)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return -1;
    return coreSetNormalised(instance->core, row, normalised) ? 1 : 0;
}

double qmWebPlainValue(const WebInstance* instance, uint32_t id)
{
    const std::size_t row = paramRowOfId(id);
    return row < parameterCount ? instance->core.paramValues[row] : notANumber;
}

void qmWebReset(WebInstance* instance)
{
    coreReset(instance->core);
}

void qmWebProcess(WebInstance* instance, const float* input, float* output, uint32_t count)
{
    // A named object, so that the mode lasts until the function returns; an unnamed temporary
    // would end before coreFilter runs.
    const FlushFrame frame;
    coreFilter(instance->core, input, output, count);
}

// One thread holds the instance, so the exchange settles at once: the values
// stored so far are pushed for the save, and a loaded state is pulled into
// the engine as soon as it is offered.
void qmWebSaveState(WebInstance* instance, unsigned char* blob)
{
    coreSettleWaiting(instance->core);
    unsigned char bytes[stateBlobSize];
    coreSaveBlob(instance->core, bytes);
    memcpy(blob, bytes, sizeof bytes);
}

int32_t qmWebLoadState(WebInstance* instance, const unsigned char* bytes, int32_t length)
{
    // A refused blob returns here, before the settling, so the engine pulls nothing.
    if (!coreLoadBlob(instance->core, bytes, length))
        return 0;
    coreSettleWaiting(instance->core);
    return 1;
}

int32_t qmWebValueText(uint32_t id, double normalised, char* text)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return 0;
    // Built in a local buffer so that a failure leaves text untouched. For "1000.00" the copy
    // below moves 8 bytes, 7 characters and the zero.
    char written[valueTextSize];
    if (!coreValueText(row, normalised, written))
        return 0;
    memcpy(text, written, strlen(written) + 1);
    return 1;
}

double qmWebNormalisedOfText(uint32_t id, const char* text)
{
    const std::size_t row = paramRowOfId(id);
    return row < parameterCount ? coreNormalisedOfText(row, text) : notANumber;
}

uint32_t qmWebParameterCount()
{
    return parameterCount;
}

uint32_t qmWebParameterId(uint32_t row)
{
    // The row is unsigned, so one test suffices: -1 from JavaScript arrives as 4294967295 and gets
    // 0.
    return row < parameterCount ? parameterInData[row].id : 0;
}

double qmWebParameterMin(uint32_t row)
{
    return row < parameterCount ? parameterInData[row].min : notANumber;
}

double qmWebParameterMax(uint32_t row)
{
    return row < parameterCount ? parameterInData[row].max : notANumber;
}

double qmWebParameterDefault(uint32_t row)
{
    return row < parameterCount ? parameterInData[row].defaultValue : notANumber;
}

void* qmWebAllocate(uint32_t bytes)
{
    // malloc(0) may return null, which the caller would take for a full heap, so a request for 0
    // bytes asks for 1.
    return malloc(bytes != 0 ? bytes : 1);
}

void qmWebRelease(void* memory)
{
    free(memory);
}
