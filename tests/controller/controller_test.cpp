// The edit controller, operation by operation, as a host calls it through its two
// tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "controller/controller_object.h"
#include "host/host_context.h"
#include "host/host_stream.h"
#include "params_vst3/parameter_info.h"
#include "support/host_doubles.h"
#include "support/param_ids.h"
#include "support/stream_bytes.h"
#include "vst3/component.h"

namespace {

// Must match neither cutoffId nor qId; the unknown-id test depends on that.
constexpr ParamID unknownId = 114;
constexpr double cutoffDefaultNormalized = 0.5663233347786729;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Each test drives one controller record through two interface pointers, as a host would, and
// looks into the record directly to see what a call stored. The record starts with one reference,
// which TearDown gives back. A test that ends the object's life itself must leave controller null.
class Vst3Controller : public ::testing::Test {
protected:
    // The record as the factory hands it out: allocated and wired, the values left
    // to initialize.
    void SetUp() override
    {
        hostContextInit(context);
        // From malloc because the controller's own last release frees the record; the fixture
        // never does. A failed assertion here skips the test body but still runs TearDown, which
        // then finds controller null.
        record = static_cast<ControllerObject*>(std::malloc(sizeof(ControllerObject)));
        ASSERT_NE(record, nullptr);
        controllerWire(*record);
        // An interface pointer is the address of a table pointer inside the record. The two
        // therefore differ in value yet lead to the same object and the same count.
        controller = reinterpret_cast<IEditController*>(&record->vtblIEditController);
        midiMapping = reinterpret_cast<IMidiMapping*>(&record->vtblIMidiMapping);
    }

    void TearDown() override
    {
        // Null when the test has already made the last release. Otherwise the count must drop to 0
        // here, so a reference that a test or the controller leaves behind fails the test.
        if (controller != nullptr) {
            EXPECT_EQ(releaseLast(), 0u);
        }
    }

    // Clears controller whatever the count, so that TearDown does not release a second time. After
    // a return of 0, record and midiMapping point to freed memory as well.
    uint32 releaseLast()
    {
        uint32 count = controller->vtbl->release(controller);
        controller = nullptr;
        return count;
    }

    const IEditControllerVtbl& ops() const { return *controller->vtbl; }

    // The assertion leaves only this helper when it fails; the calling test carries on.
    void initialize() { ASSERT_EQ(ops().initialize(controller, asUnknown(context)), kResultOk); }

    // Writes past the controller's clamping and id lookup. Tests use it to plant values that
    // differ from the defaults, so that a later reload or an unwanted store shows.
    void setValues(double cutoff, double q)
    {
        record->plainValues[0] = cutoff;
        record->plainValues[1] = q;
    }

    // Exact comparison of doubles on purpose: the expected numbers are the very results of the
    // controller's arithmetic, not approximations.
    void expectValues(double cutoff, double q) const
    {
        EXPECT_EQ(record->plainValues[0], cutoff);
        EXPECT_EQ(record->plainValues[1], q);
    }

    // The controller keeps a bare pointer to this context, so it has to outlive the record. As a
    // fixture member it does, since TearDown runs before members are destroyed.
    HostContext context;
    ControllerObject* record = nullptr;
    IEditController* controller = nullptr;
    IMidiMapping* midiMapping = nullptr;
};

// ---------------------------------------------------------------------------
// FUnknown through both tables.

TEST_F(Vst3Controller, QueryInterfaceOffersBothInterfacesFromEitherTable)
{
    struct Case {
        const char* name;
        const Uid& iid;
        void* expected;  // null: not offered
    };
    // The expected pointer does not depend on the table asked: FUnknown gives the controller
    // pointer even through IMidiMapping, so a host can compare identities.
    const Case cases[] = {
        {"FUnknown", kFUnknownIid, controller},
        {"IPluginBase", kIPluginBaseIid, controller},
        {"IEditController", kIEditControllerIid, controller},
        {"IMidiMapping", kIMidiMappingIid, midiMapping},
        {"IComponent", kIComponentIid, nullptr},
        {"IConnectionPoint", kIConnectionPointIid, nullptr},
        {"IEditController2", kIEditController2Iid, nullptr},
        {"IUnitInfo", kIUnitInfoIid, nullptr},
    };
    for (const Case& c : cases) {
        for (bool throughMidi : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (throughMidi ? " via IMidiMapping" : ""));
            // Read afresh on each pass, because successful queries are not released in between:
            // four offered interfaces through two tables take the count from 1 to 9.
            int32 before = record->refCount;
            void* obj = &record;  // anything but the answer
            tresult result = throughMidi ? midiMapping->vtbl->queryInterface(midiMapping, c.iid.bytes, &obj)
                                         : ops().queryInterface(controller, c.iid.bytes, &obj);
            // A refusal must also write null, since obj went in pointing elsewhere.
            EXPECT_EQ(obj, c.expected);
            EXPECT_EQ(result, c.expected != nullptr ? kResultOk : kNoInterface);
            EXPECT_EQ(record->refCount, before + (c.expected != nullptr ? 1 : 0));
        }
    }
    // Drops the eight references gathered above in one step, so that the release in TearDown is
    // the last one again.
    record->refCount = 1;
}

TEST_F(Vst3Controller, BothTablesShareOneCountAndTheLastReleaseFrees)
{
    // The returned counts run 2, 3, 2, 1, 0 from the initial 1, whichever table is used. The final
    // release goes through the MIDI table to show that either one can free the record.
    EXPECT_EQ(ops().addRef(controller), 2u);
    EXPECT_EQ(midiMapping->vtbl->addRef(midiMapping), 3u);
    EXPECT_EQ(midiMapping->vtbl->release(midiMapping), 2u);
    EXPECT_EQ(ops().release(controller), 1u);
    EXPECT_EQ(midiMapping->vtbl->release(midiMapping), 0u);  // freed here
    controller = nullptr;
}

// ---------------------------------------------------------------------------
// initialize and terminate.

TEST_F(Vst3Controller, InitializeLoadsTheDefaultsOnce)
{
    initialize();
    expectValues(1000.0, 0.5);
    EXPECT_EQ(record->context, asUnknown(context));

    // Values other than the defaults, so that a second initialize that reloaded them would be
    // noticed.
    setValues(50.0, 2.0);
    HostContext other;
    hostContextInit(other);
    EXPECT_EQ(ops().initialize(controller, asUnknown(other)), kResultFalse);
    EXPECT_EQ(record->context, asUnknown(context));
    expectValues(50.0, 2.0);
    EXPECT_EQ(context.calls, 0) << "the context is only stored";
}

TEST_F(Vst3Controller, TerminateKeepsValuesAndAllowsANewInitialize)
{
    initialize();
    setValues(50.0, 2.0);
    EXPECT_EQ(ops().terminate(controller), kResultOk);
    // The stored context is what marks the object as initialised. Clearing it lets the next
    // initialize succeed, and that call, not terminate, resets the values.
    EXPECT_EQ(record->context, nullptr);
    expectValues(50.0, 2.0);

    initialize();
    expectValues(1000.0, 0.5);
}

TEST_F(Vst3Controller, InitializeWithANullContextLeavesTheObjectUninitialised)
{
    // With null stored as the context, the object still counts as uninitialised: the defaults are
    // loaded, and a second call is accepted and loads them again instead of answering
    // kResultFalse.
    EXPECT_EQ(ops().initialize(controller, nullptr), kResultOk);
    expectValues(1000.0, 0.5);
    setValues(50.0, 2.0);
    EXPECT_EQ(ops().initialize(controller, nullptr), kResultOk);
    expectValues(1000.0, 0.5);
}

// ---------------------------------------------------------------------------
// Parameter descriptions.

TEST_F(Vst3Controller, ListsTwoParametersAndCopiesTheirWholeRecords)
{
    EXPECT_EQ(ops().getParameterCount(controller), 2);
    for (int32 position : {0, 1}) {
        ParameterInfo info;
        // The fill makes a byte that the call leaves unwritten show up in the comparison of the
        // whole record.
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(ops().getParameterInfo(controller, position, &info), kResultOk);
        EXPECT_EQ(std::memcmp(&info, &parameterInfo[position], sizeof info), 0) << position;
    }
}

TEST_F(Vst3Controller, GetParameterInfoRefusesPositionsOutsideTheTable)
{
    // The positions just outside the two rows, then the extremes of the type. A position is a row
    // of the table, not a parameter id.
    for (int32 position : {-1, 2, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()}) {
        ParameterInfo info;
        std::memset(&info, 0xA5, sizeof info);
        ParameterInfo untouched = info;
        EXPECT_EQ(ops().getParameterInfo(controller, position, &info), kResultFalse) << position;
        EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << position;
    }
}

// ---------------------------------------------------------------------------
// Values: stored, converted, shown and parsed.

TEST_F(Vst3Controller, GetParamNormalizedAfterInitializeGivesTheDefaults)
{
    initialize();
    EXPECT_EQ(ops().getParamNormalized(controller, cutoffId), cutoffDefaultNormalized);
    EXPECT_EQ(ops().getParamNormalized(controller, cutoffId), parameterInfo[0].defaultNormalizedValue);
    // The default Q of 0.5 is the bottom of its range, hence exactly 0.
    EXPECT_EQ(ops().getParamNormalized(controller, qId), 0.0);
}

TEST_F(Vst3Controller, SetParamNormalizedStoresTheRoundedAndClampedPlainValue)
{
    struct Case {
        ParamID id;
        double normalized;
        double storedPlain;
        double readBack;  // getParamNormalized afterwards
    };
    // The clamp works on the plain value, not on the normalized one. At 1.0 the logarithmic
    // mapping rounds to 19999.999999999996, which is in range and stays; 1.5 maps far above the
    // range and is stored as exactly 20000. For Q the mapping is linear: 0.5 + 0.5 * 9.5 = 5.25.
    const Case cases[] = {
        {cutoffId, 1.5, 20000.0, 1.0},
        {cutoffId, 1.0, 19999.999999999996, 1.0},
        {cutoffId, 0.5, 632.4555320336758, 0.5},
        {cutoffId, -1.0, 20.0, 0.0},
        {cutoffId, -infinity, 20.0, 0.0},
        {qId, -1.0, 0.5, 0.0},
        {qId, 0.5, 5.25, 0.5},
        {qId, 1.1, 10.0, 1.0},
        {qId, infinity, 10.0, 1.0},
    };
    initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " at " << c.normalized);
        ASSERT_EQ(ops().setParamNormalized(controller, c.id, c.normalized), kResultOk);
        // plainValues is indexed by table row, cutoff first, not by parameter id.
        std::size_t row = c.id == cutoffId ? 0 : 1;
        EXPECT_EQ(record->plainValues[row], c.storedPlain);
        EXPECT_EQ(ops().getParamNormalized(controller, c.id), c.readBack);
    }
}

TEST_F(Vst3Controller, AnUnknownIdIsRefusedOrAnsweredWithoutReadingTheTables)
{
    initialize();
    // Each operation has its own answer to an unknown id: setting and the text calls are refused,
    // reading gives 0, and the two conversions hand the number back unchanged.
    EXPECT_EQ(ops().setParamNormalized(controller, unknownId, 0.25), kResultFalse);
    expectValues(1000.0, 0.5);
    EXPECT_EQ(ops().getParamNormalized(controller, unknownId), 0.0);
    EXPECT_EQ(ops().normalizedParamToPlain(controller, unknownId, 0.25), 0.25);
    EXPECT_EQ(ops().plainParamToNormalized(controller, unknownId, 440.0), 440.0);

    String128 text;
    // The marker shows whether a refused call touched the caller's buffer; -7.0 below does the
    // same for the parsed value.
    std::fill(std::begin(text), std::end(text), u'x');
    EXPECT_EQ(ops().getParamStringByValue(controller, unknownId, 0.5, text), kResultFalse);
    EXPECT_EQ(text[0], u'x');
    TChar typed[] = u"100";
    double normalized = -7.0;
    EXPECT_EQ(ops().getParamValueByString(controller, unknownId, typed, &normalized), kResultFalse);
    EXPECT_EQ(normalized, -7.0);
}

TEST_F(Vst3Controller, ConversionsMapWithoutClampingOrStoring)
{
    struct Case {
        ParamID id;
        double normalized;
        double plain;
    };
    // Beyond 1 the mapping simply goes on: 20 * 1000^1.1 is about 39905 and 0.5 + 1.1 * 9.5 is
    // 10.95, where setParamNormalized would have stopped at 20000 and 10.
    const Case cases[] = {
        {cutoffId, 0.0, 20.0},
        {cutoffId, 0.5, 632.4555320336758},
        {cutoffId, 1.1, 39905.246299377606},
        {qId, 0.5, 5.25},
        {qId, 1.1, 10.950000000000001},
    };
    initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " at " << c.normalized);
        EXPECT_EQ(ops().normalizedParamToPlain(controller, c.id, c.normalized), c.plain);
    }
    EXPECT_EQ(ops().plainParamToNormalized(controller, cutoffId, 1000.0), cutoffDefaultNormalized);
    EXPECT_EQ(ops().plainParamToNormalized(controller, cutoffId, 20000.0), 1.0);
    // The logarithm of zero comes through as minus infinity; a caller that needs a finite number
    // has to clamp first.
    EXPECT_EQ(ops().plainParamToNormalized(controller, cutoffId, 0.0), -infinity);
    EXPECT_EQ(ops().plainParamToNormalized(controller, qId, 10.0), 1.0);
    expectValues(1000.0, 0.5);
}

TEST_F(Vst3Controller, ShowsAndParsesTexts)
{
    String128 text;
    ASSERT_EQ(ops().getParamStringByValue(controller, cutoffId, 0.5, text), kResultOk);
    // The digits are not rounded to nearest: 632.4555 shows as 632.45, and 5.25 shows as 5.24. A
    // change to the formatting that rounds would alter both texts.
    EXPECT_EQ(std::u16string(text), u"632.45");
    ASSERT_EQ(ops().getParamStringByValue(controller, qId, 0.5, text), kResultOk);
    EXPECT_EQ(std::u16string(text), u"5.24");

    TChar cutoffText[] = u"1000";
    double normalized = -1.0;
    ASSERT_EQ(ops().getParamValueByString(controller, cutoffId, cutoffText, &normalized), kResultOk);
    EXPECT_EQ(normalized, cutoffDefaultNormalized);
    TChar qText[] = u"5.25";
    ASSERT_EQ(ops().getParamValueByString(controller, qId, qText, &normalized), kResultOk);
    EXPECT_EQ(normalized, 0.5);
}

// ---------------------------------------------------------------------------
// The processor's state.

TEST_F(Vst3Controller, SetComponentStateTakesTheBlobClamped)
{
    struct Case {
        const char* name;
        float blob[2];
        double cutoff;
        double q;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The blob is two floats, cutoff first, each clamped on its own. The automated cutoff is
    // expected as the float widened to double, which is not the same number as the double
    // 632.4555.
    const Case cases[] = {
        {"defaults", {1000.0f, 0.5f}, 1000.0, 0.5},
        {"automated", {632.4555f, 5.25f}, static_cast<double>(632.4555f), 5.25},
        {"above and below", {50000.0f, 0.1f}, 20000.0, 0.5},
        {"below and above", {5.0f, 12.0f}, 20.0, 10.0},
        {"infinities", {inf, -inf}, 20000.0, 0.5},
    };
    initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither number is an expected result, so each pass proves that both values were written.
        setValues(123.0, 4.0);
        HostStream stream;
        hostStreamInit(stream, bytesOf(c.blob));
        EXPECT_EQ(ops().setComponentState(controller, asStream(stream)), kResultOk);
        expectValues(c.cutoff, c.q);
    }
}

TEST_F(Vst3Controller, SetComponentStateRefusesABadStreamAndChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float good[] = {1000.0f, 0.5f};
    const float nanFirst[] = {nan, 5.0f};
    // The cutoff is valid here and only Q is bad, so the controller must check both before it
    // stores either.
    const float nanSecond[] = {500.0f, -nan};
    const float three[] = {1000.0f, 0.5f, 1.0f};
    const float one[] = {1000.0f};

    struct Case {
        const char* name;
        MemoryStream stream;
    };
    // Holds a whole valid blob but delivers only four bytes. The controller refuses it, unlike the
    // CLAP load, which keeps reading until it has the full state.
    MemoryStream shortRead = memoryStreamHolding(good);
    shortRead.deliverLimit = 4;
    Case cases[] = {
        {"NaN first", memoryStreamHolding(nanFirst)},
        {"NaN second", memoryStreamHolding(nanSecond)},
        {"12 bytes", memoryStreamHolding(three)},
        {"4 bytes", memoryStreamHolding(one)},
        {"empty", memoryStreamOf(nullptr, 0)},
        {"short read", shortRead},
    };
    initialize();
    setValues(123.0, 4.0);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops().setComponentState(controller, asStream(c.stream)), kResultFalse);
        expectValues(123.0, 4.0);
    }
    EXPECT_EQ(ops().setComponentState(controller, nullptr), kResultFalse);
    expectValues(123.0, 4.0);
}

TEST_F(Vst3Controller, HasNoStateOfItsOwn)
{
    MemoryStream stream;
    memoryStreamInit(stream);
    EXPECT_EQ(ops().getState(controller, asStream(stream)), kNotImplemented);
    // Nothing may be written to or read from the stream; the reads counter below checks the other
    // direction.
    EXPECT_EQ(stream.size, 0);
    const float blob[] = {1000.0f, 0.5f};
    MemoryStream saved = memoryStreamHolding(blob);
    EXPECT_EQ(ops().setState(controller, asStream(saved)), kNotImplemented);
    EXPECT_EQ(saved.reads, 0);
}

// ---------------------------------------------------------------------------
// The host's component handler.

TEST_F(Vst3Controller, HoldsOneReferenceOnTheHandlerItIsGiven)
{
    HostHandler first, second;
    hostHandlerInit(first);
    hostHandlerInit(second);
    EXPECT_EQ(ops().setComponentHandler(controller, asHandler(first)), kResultOk);
    EXPECT_EQ(ops().setComponentHandler(controller, asHandler(first)), kResultOk);
    // One reference is the test's own and one the controller's. Setting the same handler twice
    // must not add a third, and replacing it must give the first one back.
    EXPECT_EQ(first.refCount, 2);

    EXPECT_EQ(ops().setComponentHandler(controller, asHandler(second)), kResultOk);
    EXPECT_EQ(first.refCount, 1);
    EXPECT_EQ(second.refCount, 2);

    EXPECT_EQ(ops().setComponentHandler(controller, nullptr), kResultOk);
    EXPECT_EQ(second.refCount, 1);
    EXPECT_EQ(ops().setComponentHandler(controller, nullptr), kResultOk);
    EXPECT_EQ(record->componentHandler, nullptr);
}

TEST_F(Vst3Controller, TheLastReleaseLetsGoOfTheHandler)
{
    HostHandler handler;
    hostHandlerInit(handler);
    initialize();
    ASSERT_EQ(ops().setComponentHandler(controller, asHandler(handler)), kResultOk);
    EXPECT_EQ(ops().terminate(controller), kResultOk);
    EXPECT_EQ(handler.refCount, 2) << "terminate keeps the handler";

    // A release that is not the last must leave the handler alone; only the one that frees the
    // controller drops its reference, taking the handler's count from 2 to 1.
    ASSERT_EQ(ops().addRef(controller), 2u);
    EXPECT_EQ(ops().release(controller), 1u);
    EXPECT_EQ(handler.refCount, 2);
    EXPECT_EQ(releaseLast(), 0u);
    EXPECT_EQ(handler.refCount, 1);
}

// Neither an edit nor a gesture nor a restart request: the tests' handler counts
// every one of them.
TEST_F(Vst3Controller, NeverTellsTheHandlerAboutChanges)
{
    CountingHandler handler;
    countingHandlerInit(handler);
    initialize();
    ASSERT_EQ(ops().setComponentHandler(controller, asHandler(handler)), kResultOk);
    ops().setParamNormalized(controller, cutoffId, 0.25);
    HostStream stream;
    hostStreamInit(stream, blobBytes(440.0f, 2.0f));
    ops().setComponentState(controller, asStream(stream));
    EXPECT_EQ(handler.editCalls, 0);
    // The handler is a local of this test, gone before TearDown releases the controller, so the
    // controller has to let go of it here.
    ops().setComponentHandler(controller, nullptr);
}

// ---------------------------------------------------------------------------
// No view, no MIDI mapping.

TEST_F(Vst3Controller, CreatesNoView)
{
    EXPECT_EQ(ops().createView(controller, "editor"), nullptr);
    EXPECT_EQ(ops().createView(controller, nullptr), nullptr);
}

TEST_F(Vst3Controller, AssignsNoMidiController)
{
    // A marker that must survive: the refusal leaves the caller's id as it was.
    ParamID id = 0xDEADBEEF;
    for (int16 controllerNumber : {0, 1, 7, 127}) {
        EXPECT_EQ(midiMapping->vtbl->getMidiControllerAssignment(midiMapping, 0, 0, controllerNumber, &id),
                  kInvalidArgument);
    }
    EXPECT_EQ(id, 0xDEADBEEFu);
}

}  // namespace
