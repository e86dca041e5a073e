// A VST3 module that writes down every call a host makes on it, for the host
// library's tests: the entry and exit, the factory, and the component, processor,
// controller and connection points of each object it makes. It answers as a
// plain plug-in does unless its record (recording_log.h) says otherwise.
//
// The factory lists five classes, to be looked up by category and sub-category:
// an instrument, an effect named "Fxx" (not "Fx"), the controller class, the
// effect proper ("Analyzer|Fx") and a second effect. Only the effect proper and
// the controller can be made. The controller has two parameters, "Gain" (dB,
// -24 to 24) and "Größe" (kΩ, 0 to 4 in 4 steps), each mapped linearly; the
// state is their two normalised values as doubles, 16 bytes. The process call
// copies its input to its output and takes each parameter's last point.
//
// The objects come from a pool of eight records and nothing is allocated, so
// the module needs no C++ runtime of its own.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "quillmere/record.h"
#include "recording_log.h"
#include "vst3/component.h"
#include "vst3/connection.h"
#include "vst3/controller.h"
#include "vst3/factory.h"

#if defined(_WIN32)
#define RECORDING_EXPORT extern "C" __declspec(dllexport)
#else
#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Constant initialisation means the record is ready before any of the module's code runs and needs
// no start-up code.
constinit RecordingLog record;

// Appends one formatted line to record.calls and keeps it terminated. The caller gives no newline.
// Once the buffer is full, further calls leave it as it is.
void note(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // One byte is held back for the final terminator. With 100 bytes and a length of 90, room is
    // 9, and vsnprintf writes at most 8 characters and its own terminator.
    const int room = static_cast<int>(sizeof record.calls) - record.length - 1;
    const int n = room > 0 ? vsnprintf(record.calls + record.length, static_cast<size_t>(room), format, arguments) : 0;
    va_end(arguments);
    // vsnprintf returns the length the whole text would have had, so the step is capped at room.
    // In a room of 9, "entry" adds 5 and then a newline; a text of 12 adds 9, which fills the
    // buffer, and the newline is left out.
    record.length += n < room ? n : room;
    if (record.length < static_cast<int>(sizeof record.calls) - 1)
        record.calls[record.length++] = '\n';
    record.calls[record.length] = '\0';
}

// The record refuses a call by its exact name, without the arguments that the log line shows after
// it. Names that are never passed here, such as "controller.setComponentState", cannot be refused
// this way.
tresult answer(const char* name)
{
    return std::strcmp(record.refuse, name) == 0 ? kResultFalse : kResultOk;
}

// Writes the call down and answers it.
tresult logged(const char* name)
{
    note("%s", name);
    return answer(name);
}

// ---------------------------------------------------------------------------
// The parameters: data, each mapped linearly.

struct Parameter {
    ParamID id;
    const char16_t* title;
    const char16_t* units;
    double lowest, highest;
    int32 steps;
    double defaultNormalized;
};

// The ids 7 and 9 are not the indices 0 and 1, so a host that passes an index where an id belongs
// finds no parameter. The defaults are 0 dB (-24 + 0.5 * 48) and 1 kΩ (0.25 * 4).
constexpr Parameter parameters[] = {
    {7, u"Gain", u"dB", -24.0, 24.0, 0, 0.5},
    {9, u"Größe", u"kΩ", 0.0, 4.0, 4, 0.25},
};
// Must equal the number of rows above. It also sizes Object::values and with it the state, so a
// new parameter changes the length that readValues accepts.
constexpr int32 parameterCount = 2;

// Gives the row of an id, which is also its place in Object::values, or -1 for an unknown id.
// Callers must test for -1 before they index.
int indexOf(ParamID id)
{
    for (int i = 0; i < parameterCount; ++i) {
        if (parameters[i].id == id)
            return i;
    }
    return -1;
}

// Copies at most 127 units and then terminates, so the text fits the 128 units of a String128
// whatever its length.
void copyText(const char16_t* from, String128 to)
{
    size_t i = 0;
    for (; from[i] != 0 && i < 127; ++i)
        to[i] = from[i];
    to[i] = 0;
}

// ---------------------------------------------------------------------------
// The objects: a component (with its processor) or a controller, or a
// component that is its own controller.

enum class Kind { component, controller };

// The address of each of the first four fields is what a host holds as an interface pointer, and
// objectOf goes back from it to the whole object. All four tables are set in every object;
// queryObject decides which of them a host can reach.
struct Object {
    const IComponentVtbl* component;
    const IAudioProcessorVtbl* processor;
    const IEditControllerVtbl* controller;
    const IConnectionPointVtbl* point;
    Kind kind;
    bool used;
    // One count for all the interfaces of the object. It starts at 0, and the queryObject call in
    // createInstance takes the first reference.
    int32 refs;
    // Normalised values in the order of the parameter table, copied to and from the state as they
    // lie in memory.
    double values[parameterCount];
    // A counted reference, taken by setComponentHandler and given back there or in terminate.
    IComponentHandler* handler;
    // A counted reference to the other end, held from connect to disconnect.
    IConnectionPoint* peer;
};

// A slot is taken while used is true, and record.live goes up and down with it. The slots are
// static, so an object can still be read just after its last release.
Object pool[8];

const char* nameOf(const Object& o)
{
    return o.kind == Kind::component ? "component" : "controller";
}

// Finds the object behind an interface pointer. Each specialisation must name the field whose
// address queryObject hands out for that interface, otherwise the offset leads to the wrong start.
template <class Interface>
Object& objectOf(Interface* self);

template <>
Object& objectOf(IComponent* self)
{
    return *recordOf<Object>(self, offsetof(Object, component));
}
template <>
Object& objectOf(IAudioProcessor* self)
{
    return *recordOf<Object>(self, offsetof(Object, processor));
}
template <>
Object& objectOf(IEditController* self)
{
    return *recordOf<Object>(self, offsetof(Object, controller));
}
template <>
Object& objectOf(IConnectionPoint* self)
{
    return *recordOf<Object>(self, offsetof(Object, point));
}

uint32 addRefObject(Object& o)
{
    return static_cast<uint32>(++o.refs);
}

// The last release writes the "freed" line and gives the slot back. It does not touch the handler
// or the peer: terminate and disconnect drop those references.
uint32 releaseObject(Object& o)
{
    if (--o.refs == 0) {
        note("%s freed", nameOf(o));
        o.used = false;
        --record.live;
    }
    return static_cast<uint32>(o.refs);
}

// With ownController set, a component answers for the controller interface as well, on the same
// values and the same reference count.
bool isController(const Object& o)
{
    return o.kind == Kind::controller || record.ownController != 0;
}

// A record value of 1 offers connection points on both kinds of object, 2 on the component alone,
// and any other value on neither.
bool offersConnection(const Object& o)
{
    return record.connects == 1 || (record.connects == 2 && o.kind == Kind::component);
}

// Decides by kind and by the record which interfaces an object admits to. Success adds a reference
// that the caller must release; failure leaves *obj null and the count unchanged.
tresult queryObject(Object& o, const TUID iid, void** obj)
{
    const bool component = o.kind == Kind::component;
    *obj = nullptr;
    // Both ids lead to the object's main interface. One pointer can serve for the plug-in base
    // too, because the component and controller tables both begin with the same five calls, from
    // queryInterface to terminate.
    if (uidEquals(iid, kFUnknownIid) || uidEquals(iid, kIPluginBaseIid))
        *obj = component ? static_cast<void*>(&o.component) : static_cast<void*>(&o.controller);
    else if (component && uidEquals(iid, kIComponentIid))
        *obj = &o.component;
    else if (component && uidEquals(iid, kIAudioProcessorIid) && answer("component.IAudioProcessor") == kResultOk)
        *obj = &o.processor;
    else if (isController(o) && uidEquals(iid, kIEditControllerIid))
        *obj = &o.controller;
    else if (offersConnection(o) && uidEquals(iid, kIConnectionPointIid))
        *obj = &o.point;
    if (*obj == nullptr)
        return kNoInterface;
    addRefObject(o);
    return kResultOk;
}

// The tables need functions with their own interface type as self, so these templates are
// instantiated once for each interface and all end in the same object and count.
template <class Interface>
tresult query(Interface* self, const TUID iid, void** obj)
{
    return queryObject(objectOf(self), iid, obj);
}

template <class Interface>
uint32 addRef(Interface* self)
{
    return addRefObject(objectOf(self));
}

template <class Interface>
uint32 release(Interface* self)
{
    return releaseObject(objectOf(self));
}

// The name follows the object's kind, not the interface used. A component that is its own
// controller therefore logs "component.initialize" through either interface. The host context is
// ignored.
template <class Interface>
tresult initialize(Interface* self, FUnknown*)
{
    note("%s.initialize", nameOf(objectOf(self)));
    return answer(objectOf(self).kind == Kind::component ? "component.initialize" : "controller.initialize");
}

template <class Interface>
tresult terminate(Interface* self)
{
    Object& o = objectOf(self);
    note("%s.terminate", nameOf(o));
    // Clearing the pointer after the release keeps a second terminate, perhaps through the other
    // interface, from releasing the handler twice.
    if (o.handler != nullptr) {
        o.handler->vtbl->release(o.handler);
        o.handler = nullptr;
    }
    return kResultOk;
}

// The two doubles of the state from a stream, exactly 16 bytes.
bool readValues(IBStream* stream, double (&values)[parameterCount], int32& read)
{
    // Asks for 17 bytes where 16 are wanted, so a state that is too long shows up as well as one
    // too short: a stream of 24 bytes gives 17 and is turned down. The count stays in read for the
    // caller's log line.
    unsigned char bytes[sizeof values + 1];
    read = 0;
    if (stream->vtbl->read(stream, bytes, sizeof bytes, &read) != kResultOk || read != sizeof values)
        return false;
    std::memcpy(values, bytes, sizeof values);
    return true;
}

// ---------------------------------------------------------------------------
// IComponent

constexpr Uid controllerCid = makeUid(0x5EC0D1C0, 0x00000000, 0x00000000, 0x00000002);
// Apart from this class and controllerCid, createInstance makes nothing. The last word of each
// class id is its row in the classes table, here 3.
constexpr Uid effectCid = makeUid(0x5EC0D1C0, 0x00000000, 0x00000000, 0x00000003);

// When the component is its own controller there is no separate class to name, so this fails and
// the host has to ask the component itself for the controller interface.
tresult getControllerClassId(IComponent*, TUID cid)
{
    if (record.ownController != 0)
        return kResultFalse;
    std::memcpy(cid, controllerCid.bytes, sizeof controllerCid.bytes);
    return kResultOk;
}

tresult setIoMode(IComponent*, IoMode)
{
    return kResultOk;
}

// One audio bus in each direction and no event bus.
int32 getBusCount(IComponent*, MediaType type, BusDirection)
{
    return type == kAudio ? 1 : 0;
}

tresult getBusInfo(IComponent*, MediaType, BusDirection, int32, BusInfo*)
{
    return kResultOk;
}

tresult getRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*)
{
    return kNotImplemented;
}

tresult activateBus(IComponent*, MediaType type, BusDirection direction, int32 index, TBool state)
{
    note("component.activateBus %s %s %d %d", type == kAudio ? "audio" : "event",
         direction == kInput ? "in" : "out", index, state);
    return answer("component.activateBus");
}

tresult setActive(IComponent*, TBool state)
{
    note("component.setActive %d", state);
    return answer("component.setActive");
}

// Reads into a local array first, so a stream of the wrong length or a refusal by the record
// leaves the object's values as they were. The stream is read and the byte count logged even when
// the call is then refused.
tresult setState(IComponent* self, IBStream* stream)
{
    double values[parameterCount];
    int32 read = 0;
    const bool whole = readValues(stream, values, read);
    note("component.setState %d", read);
    if (!whole || answer("component.setState") != kResultOk)
        return kResultFalse;
    std::memcpy(objectOf(self).values, values, sizeof values);
    return kResultOk;
}

// A refusal comes before anything is written to the stream. Otherwise the stream's own result is
// passed on.
tresult getState(IComponent* self, IBStream* stream)
{
    note("component.getState");
    if (answer("component.getState") != kResultOk)
        return kResultFalse;
    int32 written = 0;
    return stream->vtbl->write(stream, objectOf(self).values, sizeof(double) * parameterCount, &written);
}

constexpr IComponentVtbl componentVtbl = {
    .queryInterface = query<IComponent>,
    .addRef = addRef<IComponent>,
    .release = release<IComponent>,
    .initialize = initialize<IComponent>,
    .terminate = terminate<IComponent>,
    .getControllerClassId = getControllerClassId,
    .setIoMode = setIoMode,
    .getBusCount = getBusCount,
    .getBusInfo = getBusInfo,
    .getRoutingInfo = getRoutingInfo,
    .activateBus = activateBus,
    .setActive = setActive,
    .setState = setState,
    .getState = getState,
};

// ---------------------------------------------------------------------------
// IAudioProcessor

tresult setBusArrangements(IAudioProcessor*, SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                           int32 numOuts)
{
    // Logs 1 for a side with exactly one mono bus and 0 for anything else. The count is tested
    // first, so an array of no buses is not read. The answer does not depend on the arrangement:
    // stereo is logged as 0 and still accepted unless the record refuses.
    note("processor.setBusArrangements %d %d", numIns == 1 && inputs[0] == kSpeakerM ? 1 : 0,
         numOuts == 1 && outputs[0] == kSpeakerM ? 1 : 0);
    return answer("processor.setBusArrangements");
}

tresult getBusArrangement(IAudioProcessor*, BusDirection, int32, SpeakerArrangement* arrangement)
{
    *arrangement = kSpeakerM;
    return kResultOk;
}

// Only 32-bit samples can be accepted, since process copies floats.
tresult canProcessSampleSize(IAudioProcessor*, int32 size)
{
    note("processor.canProcessSampleSize %d", size);
    return size == kSample32 ? answer("processor.canProcessSampleSize") : kResultFalse;
}

// Serves as both the latency and the tail in the table below.
uint32 noSamples(IAudioProcessor*)
{
    return 0;
}

tresult setupProcessing(IAudioProcessor*, ProcessSetup* setup)
{
    note("processor.setupProcessing %g %d %d %d", setup->sampleRate, setup->maxSamplesPerBlock, setup->processMode,
         setup->symbolicSampleSize);
    return answer("processor.setupProcessing");
}

tresult setProcessing(IAudioProcessor*, TBool state)
{
    note("processor.setProcessing %d", state);
    return answer("processor.setProcessing");
}

// "7@0=0.25 9@10=0.5": every point of every queue, in the order given.
void noteChanges(char* text, size_t room, IParameterChanges* changes)
{
    text[0] = '\0';
    const int32 count = changes != nullptr ? changes->vtbl->getParameterCount(changes) : 0;
    for (int32 q = 0; q < count; ++q) {
        IParamValueQueue* queue = changes->vtbl->getParameterData(changes, q);
        for (int32 p = 0; p < queue->vtbl->getPointCount(queue); ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            queue->vtbl->getPoint(queue, p, &offset, &value);
            const size_t used = std::strlen(text);
            // Each point starts with a space, so process can append the text straight after its
            // numbers. When the text is full, room - used is 1 and snprintf writes only the
            // terminator, so later points are dropped.
            std::snprintf(text + used, room - used, " %u@%d=%g", queue->vtbl->getParameterId(queue), offset, value);
        }
    }
}

// The last point of each queue, for the state.
void takeChanges(Object& o, IParameterChanges* changes)
{
    const int32 count = changes != nullptr ? changes->vtbl->getParameterCount(changes) : 0;
    for (int32 q = 0; q < count; ++q) {
        IParamValueQueue* queue = changes->vtbl->getParameterData(changes, q);
        const int index = indexOf(queue->vtbl->getParameterId(queue));
        int32 offset = 0;
        ParamValue value = 0.0;
        // The last point wins wherever it lies in the block; its offset is not used. An unknown id
        // or a failed getPoint leaves the old value.
        if (index >= 0 && queue->vtbl->getPoint(queue, queue->vtbl->getPointCount(queue) - 1, &offset, &value) == kResultOk)
            o.values[index] = value;
    }
}

// The changes are logged before the record is asked, but they are taken and the audio copied only
// if the call is accepted. A refused call thus leaves its line in the log and the state unchanged.
tresult process(IAudioProcessor* self, ProcessData* data)
{
    char changes[1024];
    noteChanges(changes, sizeof changes, data->inputParameterChanges);
    note("processor.process %d %d%s", data->numSamples, data->processMode, changes);
    if (answer("processor.process") != kResultOk)
        return kResultFalse;
    takeChanges(objectOf(self), data->inputParameterChanges);
    // A host may call with no samples just to deliver parameter changes, so the buffers are looked
    // at only when there is audio. The copy covers the first channel of the first bus.
    if (data->numSamples > 0)
        std::memcpy(data->outputs[0].channelBuffers32[0], data->inputs[0].channelBuffers32[0],
                    sizeof(float) * static_cast<size_t>(data->numSamples));
    return kResultOk;
}

constexpr IAudioProcessorVtbl processorVtbl = {
    .queryInterface = query<IAudioProcessor>,
    .addRef = addRef<IAudioProcessor>,
    .release = release<IAudioProcessor>,
    .setBusArrangements = setBusArrangements,
    .getBusArrangement = getBusArrangement,
    .canProcessSampleSize = canProcessSampleSize,
    .getLatencySamples = noSamples,
    .setupProcessing = setupProcessing,
    .setProcessing = setProcessing,
    .process = process,
    .getTailSamples = noSamples,
};

// ---------------------------------------------------------------------------
// IEditController

tresult setComponentState(IEditController* self, IBStream* stream)
{
    double values[parameterCount];
    int32 read = 0;
    const bool whole = readValues(stream, values, read);
    note("controller.setComponentState %d", read);
    if (!whole)
        return kResultFalse;
    std::memcpy(objectOf(self).values, values, sizeof values);
    return kResultOk;
}

// Stands for both setState and getState of the controller, which keeps no state of its own and
// leaves the stream alone.
tresult controllerState(IEditController*, IBStream*)
{
    return kResultOk;
}

int32 getParameterCount(IEditController*)
{
    return parameterCount;
}

tresult getParameterInfo(IEditController*, int32 index, ParameterInfo* info)
{
    if (index < 0 || index >= parameterCount)
        return kInvalidArgument;
    const Parameter& p = parameters[index];
    *info = ParameterInfo{};
    info->id = p.id;
    copyText(p.title, info->title);
    copyText(p.title, info->shortTitle);
    copyText(p.units, info->units);
    // Steps are the intervals: 4 steps over 0 to 4 kΩ give five positions, 0.25 apart when
    // normalised. Zero steps means a continuous parameter.
    info->stepCount = p.steps;
    info->defaultNormalizedValue = p.defaultNormalized;
    info->flags = kCanAutomate;
    return kResultOk;
}

// For id 7, 0.25 gives -24 + 0.25 * 48 = -12. The result is neither clamped nor rounded to a step:
// 0.3 for id 9 gives 1.2. An unknown id gives 0.
ParamValue toPlain(IEditController*, ParamID id, ParamValue normalized)
{
    const int i = indexOf(id);
    return i < 0 ? 0.0 : parameters[i].lowest + normalized * (parameters[i].highest - parameters[i].lowest);
}

// The inverse of toPlain, for id 7 (-12 + 24) / 48 = 0.25. Plain values outside the range are not
// clamped, so 48 dB gives 1.5.
ParamValue toNormalized(IEditController*, ParamID id, ParamValue plain)
{
    const int i = indexOf(id);
    return i < 0 ? 0.0 : (plain - parameters[i].lowest) / (parameters[i].highest - parameters[i].lowest);
}

// The plain value with two decimals and the unit: "-12.00 dB".
tresult getParamStringByValue(IEditController* self, ParamID id, ParamValue normalized, String128 text)
{
    const int i = indexOf(id);
    if (i < 0)
        return kResultFalse;
    // At most 63 characters come from here; with the space, a unit of two characters and the
    // terminator that makes 67, well inside the 128 units of text. A much longer unit would need a
    // bound in the loops below.
    char ascii[64];
    std::snprintf(ascii, sizeof ascii, "%.2f", toPlain(self, id, normalized));
    size_t n = 0;
    for (; ascii[n] != '\0'; ++n)
        text[n] = static_cast<char16_t>(ascii[n]);
    text[n++] = u' ';
    for (const char16_t* unit = parameters[i].units; *unit != 0; ++unit)
        text[n++] = *unit;
    text[n] = 0;
    return kResultOk;
}

tresult getParamValueByString(IEditController*, ParamID, TChar*, ParamValue*)
{
    return kResultFalse;
}

ParamValue getParamNormalized(IEditController* self, ParamID id)
{
    const int i = indexOf(id);
    return i < 0 ? 0.0 : objectOf(self).values[i];
}

// Logged before the id is looked up, so a call with an unknown id is on record too. The value is
// stored as given, and the handler is not told.
tresult setParamNormalized(IEditController* self, ParamID id, ParamValue value)
{
    note("controller.setParamNormalized %u %g", id, value);
    const int i = indexOf(id);
    if (i < 0)
        return kResultFalse;
    objectOf(self).values[i] = value;
    return kResultOk;
}

tresult setComponentHandler(IEditController* self, IComponentHandler* handler)
{
    Object& o = objectOf(self);
    note("controller.setComponentHandler %s", handler != nullptr ? "set" : "none");
    // The new handler is referenced before the old one is released. If a host sets the same
    // handler again, its count cannot fall to zero in between. A null handler just clears the old
    // one.
    if (handler != nullptr)
        handler->vtbl->addRef(handler);
    if (o.handler != nullptr)
        o.handler->vtbl->release(o.handler);
    o.handler = handler;
    return kResultOk;
}

IPlugView* createView(IEditController*, FIDString)
{
    return nullptr;
}

constexpr IEditControllerVtbl controllerVtbl = {
    .queryInterface = query<IEditController>,
    .addRef = addRef<IEditController>,
    .release = release<IEditController>,
    .initialize = initialize<IEditController>,
    .terminate = terminate<IEditController>,
    .setComponentState = setComponentState,
    .setState = controllerState,
    .getState = controllerState,
    .getParameterCount = getParameterCount,
    .getParameterInfo = getParameterInfo,
    .getParamStringByValue = getParamStringByValue,
    .getParamValueByString = getParamValueByString,
    .normalizedParamToPlain = toPlain,
    .plainParamToNormalized = toNormalized,
    .getParamNormalized = getParamNormalized,
    .setParamNormalized = setParamNormalized,
    .setComponentHandler = setComponentHandler,
    .createView = createView,
};

// ---------------------------------------------------------------------------
// IConnectionPoint: each end holds a reference to the other while connected.

tresult connect(IConnectionPoint* self, IConnectionPoint* other)
{
    Object& o = objectOf(self);
    note("%s.connect", nameOf(o));
    // When both ends are connected, each keeps the other's count above zero. Neither can be freed
    // until the host disconnects them.
    other->vtbl->addRef(other);
    o.peer = other;
    return kResultOk;
}

tresult disconnect(IConnectionPoint* self, IConnectionPoint* other)
{
    Object& o = objectOf(self);
    note("%s.disconnect", nameOf(o));
    // Only the peer that was connected can be disconnected. Any other pointer is turned down
    // before the release, so no reference is dropped that connect did not take.
    if (o.peer != other)
        return kInvalidArgument;
    other->vtbl->release(other);
    o.peer = nullptr;
    return kResultOk;
}

tresult notify(IConnectionPoint*, IMessage*)
{
    return kResultOk;
}

constexpr IConnectionPointVtbl pointVtbl = {
    .queryInterface = query<IConnectionPoint>,
    .addRef = addRef<IConnectionPoint>,
    .release = release<IConnectionPoint>,
    .connect = connect,
    .disconnect = disconnect,
    .notify = notify,
};

// ---------------------------------------------------------------------------
// The factory, as IPluginFactory and, when the record says so, IPluginFactory2.

struct ClassRow {
    Uid cid;
    const char* category;
    const char* name;
    const char* subCategories;
};

// The order matters to a host that walks the list: a similar name, a controller and another effect
// surround the effect proper. The sub-categories can be read only through the second factory
// interface.
constexpr ClassRow classes[] = {
    {makeUid(0x5EC0D1C0, 0, 0, 0), "Audio Module Class", "Synth", "Instrument|Synth"},
    {makeUid(0x5EC0D1C0, 0, 0, 1), "Audio Module Class", "Fxx", "Fxx|Delay"},
    {controllerCid, "Component Controller Class", "Recorder controller", ""},
    {effectCid, "Audio Module Class", "Recorder", "Analyzer|Fx"},
    {makeUid(0x5EC0D1C0, 0, 0, 4), "Audio Module Class", "Second effect", "Fx"},
};
constexpr int32 classCount = sizeof classes / sizeof classes[0];

// The factories point to their tables, the tables to the functions, and factoryQuery back to the
// factories; declaring the objects first breaks that circle.
extern IPluginFactory factory;  // below their tables
extern IPluginFactory2 factory2;

// Either factory leads to the other, and the base id always gives the first one, so a host sees a
// single identity. With record.factory2 at zero the second interface is denied.
template <class Factory>
tresult factoryQuery(Factory*, const TUID iid, void** obj)
{
    *obj = nullptr;
    if (uidEquals(iid, kFUnknownIid) || uidEquals(iid, kIPluginFactoryIid))
        *obj = &factory;
    else if (record.factory2 != 0 && uidEquals(iid, kIPluginFactory2Iid))
        *obj = &factory2;
    return *obj != nullptr ? kResultOk : kNoInterface;
}

// The factories are static and live as long as the module, so references are not counted and both
// addRef and release return 1.
template <class Factory>
uint32 factoryCount(Factory*)
{
    return 1;
}

template <class Factory>
tresult factoryInfo(Factory*, PFactoryInfo* info)
{
    *info = PFactoryInfo{};
    std::strcpy(info->vendor, "Recording factory");
    return kResultOk;
}

template <class Factory>
int32 countClasses(Factory*)
{
    return classCount;
}

// Fills the fields that PClassInfo and PClassInfo2 have in common, after clearing the whole
// record. An index outside 0 to 4 fails and leaves the record untouched.
template <class Info>
tresult fillClass(int32 index, Info* info)
{
    if (index < 0 || index >= classCount)
        return kInvalidArgument;
    *info = Info{};
    std::memcpy(info->cid, classes[index].cid.bytes, sizeof info->cid);
    info->cardinality = kManyInstances;
    std::strcpy(info->category, classes[index].category);
    std::strcpy(info->name, classes[index].name);
    return kResultOk;
}

template <class Factory>
tresult classInfo(Factory*, int32 index, PClassInfo* info)
{
    return fillClass(index, info);
}

tresult classInfo2(IPluginFactory2*, int32 index, PClassInfo2* info)
{
    const tresult result = fillClass(index, info);
    // The index is known to be in range only once fillClass has accepted it, so the table must not
    // be read before this test.
    if (result == kResultOk) {
        std::strcpy(info->subCategories, classes[index].subCategories);
        std::strcpy(info->vendor, "Recording vendor");
        std::strcpy(info->version, "2.5.1");
    }
    return result;
}

// Takes the first free slot, or returns null when all eight are in use. The object comes back with
// no reference, so the caller must either take one or give the slot back.
Object* newObject(Kind kind)
{
    for (Object& o : pool) {
        if (!o.used) {
            // Assigning a whole new object also clears the handler, the peer and the values that
            // the slot's last user left.
            o = Object{&componentVtbl, &processorVtbl, &controllerVtbl, &pointVtbl, kind, true, 0, {}, nullptr, nullptr};
            for (int i = 0; i < parameterCount; ++i)
                o.values[i] = parameters[i].defaultNormalized;
            ++record.live;
            return &o;
        }
    }
    return nullptr;
}

template <class Factory>
tresult createInstance(Factory*, FIDString cid, FIDString iid, void** obj)
{
    *obj = nullptr;
    const bool component = uidEquals(cid, effectCid);
    // A class that cannot be made is turned down before anything is logged, so the log holds only
    // requests for the two real classes.
    if (!component && !uidEquals(cid, controllerCid))
        return kNoInterface;
    const char* name = component ? "factory.createInstance component" : "factory.createInstance controller";
    if (logged(name) != kResultOk)
        return kResultFalse;
    Object* o = newObject(component ? Kind::component : Kind::controller);
    if (o == nullptr)
        return kOutOfMemory;
    const tresult result = queryObject(*o, iid, obj);
    // With no reference taken there is nothing to release, so the slot is given back by hand. This
    // leaves no "freed" line, but record.live must still come down.
    if (result != kResultOk) {
        o->used = false;
        --record.live;
    }
    return result;
}

constexpr IPluginFactoryVtbl factoryVtbl = {
    .queryInterface = factoryQuery<IPluginFactory>,
    .addRef = factoryCount<IPluginFactory>,
    .release = factoryCount<IPluginFactory>,
    .getFactoryInfo = factoryInfo<IPluginFactory>,
    .countClasses = countClasses<IPluginFactory>,
    .getClassInfo = classInfo<IPluginFactory>,
    .createInstance = createInstance<IPluginFactory>,
};

constexpr IPluginFactory2Vtbl factory2Vtbl = {
    .queryInterface = factoryQuery<IPluginFactory2>,
    .addRef = factoryCount<IPluginFactory2>,
    .release = factoryCount<IPluginFactory2>,
    .getFactoryInfo = factoryInfo<IPluginFactory2>,
    .countClasses = countClasses<IPluginFactory2>,
    .getClassInfo = classInfo<IPluginFactory2>,
    .createInstance = createInstance<IPluginFactory2>,
    .getClassInfo2 = classInfo2,
};

IPluginFactory factory = {&factoryVtbl};
IPluginFactory2 factory2 = {&factory2Vtbl};

}  // namespace

// Gives the live record, not a copy: a test uses it both to set how the module behaves and to read
// the calls. Set entryRefuses or noFactory before the host makes the call in question.
RECORDING_EXPORT RecordingLog* recordingLog()
{
    return &record;
}

// The call is logged even when the record makes it return null.
RECORDING_EXPORT IPluginFactory* GetPluginFactory()
{
    note("GetPluginFactory");
    return record.noFactory != 0 ? nullptr : &factory;
}

// A refused entry is logged but not counted, so record.entries holds only the successful ones and
// can be compared with record.exits.
RECORDING_EXPORT bool ModuleEntry(void*)
{
    if (record.entryRefuses != 0) {
        note("entry refused");
        return false;
    }
    ++record.entries;
    note("entry");
    return true;
}

RECORDING_EXPORT bool ModuleExit()
{
    ++record.exits;
    note("exit");
    return true;
}
