// The host's objects as a plug-in meets them: a stream it writes, seeks and reads;
// parameter changes it reads and, for output, fills; the component handler it
// sends edits through.
#include <gtest/gtest.h>

#include <string>

#include "host/host_context.h"
#include "host/host_stream.h"
#include "host/param_changes.h"

namespace {

// Calls the host's stream, context, parameter changes and component handler through their vtbl
// pointers, as a plug-in does, and then looks into the structs to see what the calls left. Each
// object is a local that its init function sets up before an interface pointer is taken from it.
// The handler is tied to the changes: it gets a pointer to them and turns a performed edit into a
// point there, so they are declared first and outlive it.
TEST(HostStream, GrowsAsItIsWrittenAndReadsBackFromWhereItIsSought)
{
    HostStream stream;
    hostStreamInit(stream);
    IBStream* s = asStream(stream);
    char bytes[] = "abcdefgh";
    int32 done = -1;
    // Eight bytes, without the literal's closing zero.
    ASSERT_EQ(s->vtbl->write(s, bytes, 8, &done), kResultOk);
    EXPECT_EQ(done, 8);
    int64 at = -1;
    // 8 - 3 = 5, so the four bytes written next replace f, g and h and add one more.
    ASSERT_EQ(s->vtbl->seek(s, -3, kIBSeekEnd, &at), kResultOk);
    EXPECT_EQ(at, 5);
    ASSERT_EQ(s->vtbl->write(s, bytes, 4, &done), kResultOk);  // over the end: grows to 9
    EXPECT_EQ(stream.bytes.size(), 9u);

    ASSERT_EQ(s->vtbl->seek(s, 0, kIBSeekSet, nullptr), kResultOk);
    // Zeroed, so that a zero follows the 9 bytes read and they compare as a string.
    char read[16] = {};
    ASSERT_EQ(s->vtbl->read(s, read, 16, &done), kResultOk);
    EXPECT_EQ(done, 9) << "a read past the end is short";
    EXPECT_STREQ(read, "abcdeabcd");
    ASSERT_EQ(s->vtbl->tell(s, &at), kResultOk);
    EXPECT_EQ(at, 9);

    // The position is 9, the end. One past the end is refused, and so is 10 back, which would be
    // -1; the 7 further down is no seek mode.
    EXPECT_EQ(s->vtbl->seek(s, 1, kIBSeekEnd, nullptr), kResultFalse);
    EXPECT_EQ(s->vtbl->seek(s, -10, kIBSeekCur, nullptr), kResultFalse);
    EXPECT_EQ(s->vtbl->seek(s, 0, 7, nullptr), kInvalidArgument);
    EXPECT_EQ(s->vtbl->read(s, read, -1, &done), kInvalidArgument);
    EXPECT_EQ(s->vtbl->write(s, bytes, -1, &done), kInvalidArgument);
    // The count still held 9 from the read above, so a refused call sets it to 0 rather than
    // leaving it.
    EXPECT_EQ(done, 0);
    EXPECT_EQ(s->vtbl->tell(s, nullptr), kInvalidArgument);
    EXPECT_EQ(stream.bytes.size(), 9u) << "nothing changed by a refused call";

    // The counts are optional, and a stream set up anew holds what it is given.
    ASSERT_EQ(s->vtbl->seek(s, 2, kIBSeekSet, nullptr), kResultOk);
    ASSERT_EQ(s->vtbl->read(s, read, 3, nullptr), kResultOk);
    EXPECT_EQ(std::string(read, 3), "cde");
    // The position stood at 2 + 3 = 5. Setting up again also puts it back to 0, or the read below
    // would miss the two new bytes.
    hostStreamInit(stream, {'x', 'y'});
    EXPECT_EQ(asStream(stream), s);
    ASSERT_EQ(s->vtbl->read(s, read, 16, &done), kResultOk);
    EXPECT_EQ(done, 2);
    void* obj = nullptr;
    EXPECT_EQ(s->vtbl->queryInterface(s, kIBStreamIid.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, s);
    // obj holds s from the query before, so the null checked next was written by the refusal.
    EXPECT_EQ(s->vtbl->queryInterface(s, kIComponentHandlerIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(HostContext, AnswersForFUnknownAloneAndCountsEveryCall)
{
    HostContext context;
    hostContextInit(context);
    FUnknown* c = asUnknown(context);
    void* obj = nullptr;
    ASSERT_EQ(c->vtbl->queryInterface(c, kFUnknownIid.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, c);
    EXPECT_EQ(context.refCount, 2) << "an interface given out holds a reference";
    EXPECT_EQ(c->vtbl->queryInterface(c, kIBStreamIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // addRef and release answer with the new count: 2 after the query, then 3, 2 and 1, which is
    // where init left it.
    EXPECT_EQ(c->vtbl->addRef(c), 3u);
    EXPECT_EQ(c->vtbl->release(c), 2u);
    EXPECT_EQ(c->vtbl->release(c), 1u);
    // Two queries, one addRef and two releases: the refused query counts as well.
    EXPECT_EQ(context.calls, 5);
}

TEST(HostParamChanges, KeepOneQueuePerParameterWithItsPointsInOffsetOrder)
{
    HostParamChanges changes;
    // Room for two parameters. Once both queues are taken a third id is refused, while ids that
    // have a queue still get points.
    hostChangesInit(changes, 2);
    ASSERT_TRUE(hostChangesAddPoint(changes, 7, 40, 0.4));
    ASSERT_TRUE(hostChangesAddPoint(changes, 9, 0, 0.9));
    ASSERT_TRUE(hostChangesAddPoint(changes, 7, 10, 0.1));
    ASSERT_TRUE(hostChangesAddPoint(changes, 7, 40, 0.5));  // the same offset: replaced
    EXPECT_FALSE(hostChangesAddPoint(changes, 11, 0, 1.0)) << "both queues are taken";

    IParameterChanges* c = asChanges(changes);
    ASSERT_EQ(c->vtbl->getParameterCount(c), 2);
    IParamValueQueue* q = c->vtbl->getParameterData(c, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->vtbl->getParameterId(q), 7u);
    ASSERT_EQ(q->vtbl->getPointCount(q), 2);
    // Added as 40, 10, 40: the later 0.5 took the place of 0.4, and 10 moved in front.
    const HostPoint expected[] = {{10, 0.1}, {40, 0.5}};
    for (int32 i = 0; i < 2; ++i) {
        int32 offset = -1;
        ParamValue value = -1.0;
        ASSERT_EQ(q->vtbl->getPoint(q, i, &offset, &value), kResultOk);
        EXPECT_EQ(offset, expected[i].offset);
        EXPECT_EQ(value, expected[i].value);
    }
    int32 offset = 0;
    ParamValue value = 0.0;
    EXPECT_EQ(q->vtbl->getPoint(q, 2, &offset, &value), kInvalidArgument);
    EXPECT_EQ(q->vtbl->getPoint(q, -1, &offset, &value), kInvalidArgument);
    EXPECT_EQ(q->vtbl->getPoint(q, 0, nullptr, &value), kInvalidArgument);
    EXPECT_EQ(c->vtbl->getParameterData(c, 2), nullptr);
    EXPECT_EQ(c->vtbl->getParameterData(c, -1), nullptr);

    // A plug-in filling output changes: the queue of an id it already has.
    const ParamID nine = 9;
    int32 index = -1;
    // Queues stand in the order their ids first came, so 9 is at index 1. Asking for it again
    // needs no free queue.
    EXPECT_EQ(c->vtbl->addParameterData(c, &nine, &index), c->vtbl->getParameterData(c, 1));
    EXPECT_EQ(index, 1);
    const ParamID eleven = 11;
    EXPECT_EQ(c->vtbl->addParameterData(c, &eleven, &index), nullptr) << "no queue left";
    EXPECT_EQ(c->vtbl->addParameterData(c, nullptr, &index), nullptr);

    // The next block reuses the queues, with none of this block's points.
    hostChangesClear(changes);
    // The queues still exist but none is in use, so even index 0 gives null until a point is
    // added.
    EXPECT_EQ(c->vtbl->getParameterCount(c), 0);
    EXPECT_EQ(c->vtbl->getParameterData(c, 0), nullptr);
    ASSERT_TRUE(hostChangesAddPoint(changes, 11, 30, 1.0)) << "cleared for the next block";
    ASSERT_EQ(c->vtbl->getParameterCount(c), 1);
    EXPECT_EQ(c->vtbl->getParameterData(c, 0), q) << "the same queue, so pointers the plug-in kept stay valid";
    EXPECT_EQ(q->vtbl->getParameterId(q), 11u);
    // The points at 10 and 40 left by id 7 are gone, or the count would be 3.
    ASSERT_EQ(q->vtbl->getPointCount(q), 1);
    ASSERT_EQ(q->vtbl->getPoint(q, 0, &offset, &value), kResultOk);
    EXPECT_EQ(offset, 30);
    EXPECT_EQ(value, 1.0);

    // A plug-in adding a point through the queue: told where it went.
    int32 at = -1;
    // What comes back is the point's index in the queue, not its offset.
    ASSERT_EQ(q->vtbl->addPoint(q, 5, 0.5, &at), kResultOk);
    EXPECT_EQ(at, 0) << "before the point at 30";
    EXPECT_EQ(q->vtbl->getPointCount(q), 2);
}

TEST(HostHandler, SendsTheControllersEditsToTheNextBlockAndCountsItsReferences)
{
    HostParamChanges edits;
    // A single queue, so that an edit of a second parameter finds no room.
    hostChangesInit(edits, 1);
    HostHandler handler;
    hostHandlerInit(handler, &edits);
    IComponentHandler* h = asHandler(handler);
    EXPECT_EQ(h->vtbl->beginEdit(h, 5), kResultOk);
    EXPECT_EQ(h->vtbl->performEdit(h, 5, 0.25), kResultOk);
    EXPECT_EQ(h->vtbl->endEdit(h, 5), kResultOk);
    // One queue for the three calls: beginning and ending an edit add no point of their own, as
    // the single point below shows.
    ASSERT_EQ(edits.used, 1);
    EXPECT_EQ(edits.queues[0].id, 5u);
    ASSERT_EQ(edits.queues[0].points.size(), 1u);
    // performEdit carries no offset, so the point lands at the start of the block.
    EXPECT_EQ(edits.queues[0].points[0].offset, 0);
    EXPECT_EQ(edits.queues[0].points[0].value, 0.25);
    EXPECT_EQ(h->vtbl->performEdit(h, 6, 0.5), kResultFalse) << "no queue left for a second parameter";
    EXPECT_EQ(h->vtbl->restartComponent(h, 1), kResultOk);

    HostHandler alone;
    hostHandlerInit(alone);
    IComponentHandler* a = asHandler(alone);
    // The edit is accepted with no changes to put it in, where the handler above answers
    // kResultFalse because its changes are full.
    EXPECT_EQ(a->vtbl->performEdit(a, 5, 0.5), kResultOk) << "a handler without changes takes edits in";

    void* obj = nullptr;
    ASSERT_EQ(h->vtbl->queryInterface(h, kIComponentHandlerIid.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, h);
    // The query added a reference, so this release brings the count from 2 back to 1.
    EXPECT_EQ(h->vtbl->release(h), 1u);
    EXPECT_EQ(h->vtbl->queryInterface(h, kIBStreamIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

}  // namespace
