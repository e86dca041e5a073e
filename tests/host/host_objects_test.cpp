// The host's objects as a plug-in meets them: a stream it writes, seeks and reads;
// parameter changes it reads and, for output, fills; the component handler it
// sends edits through.
#include <gtest/gtest.h>

#include "host/host_context.h"
#include "host/host_stream.h"
#include "host/param_changes.h"

namespace {

TEST(HostStream, GrowsAsItIsWrittenAndReadsBackFromWhereItIsSought)
{
    HostStream stream;
    hostStreamInit(stream);
    IBStream* s = asStream(stream);
    char bytes[] = "abcdefgh";
    int32 done = -1;
    ASSERT_EQ(s->vtbl->write(s, bytes, 8, &done), kResultOk);
    EXPECT_EQ(done, 8);
    int64 at = -1;
    ASSERT_EQ(s->vtbl->seek(s, -3, kIBSeekEnd, &at), kResultOk);
    EXPECT_EQ(at, 5);
    ASSERT_EQ(s->vtbl->write(s, bytes, 4, &done), kResultOk);  // over the end: grows to 9
    EXPECT_EQ(stream.bytes.size(), 9u);

    ASSERT_EQ(s->vtbl->seek(s, 0, kIBSeekSet, nullptr), kResultOk);
    char read[16] = {};
    ASSERT_EQ(s->vtbl->read(s, read, 16, &done), kResultOk);
    EXPECT_EQ(done, 9) << "a read past the end is short";
    EXPECT_STREQ(read, "abcdeabcd");
    ASSERT_EQ(s->vtbl->tell(s, &at), kResultOk);
    EXPECT_EQ(at, 9);

    EXPECT_EQ(s->vtbl->seek(s, 1, kIBSeekEnd, nullptr), kResultFalse);
    EXPECT_EQ(s->vtbl->seek(s, -10, kIBSeekCur, nullptr), kResultFalse);
    EXPECT_EQ(s->vtbl->seek(s, 0, 7, nullptr), kInvalidArgument);
    EXPECT_EQ(s->vtbl->read(s, read, -1, &done), kInvalidArgument);
}

TEST(HostParamChanges, KeepOneQueuePerParameterWithItsPointsInOffsetOrder)
{
    HostParamChanges changes;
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
    EXPECT_EQ(c->vtbl->getParameterData(c, 2), nullptr);

    // A plug-in filling output changes: the queue of an id it already has.
    const ParamID nine = 9;
    int32 index = -1;
    EXPECT_EQ(c->vtbl->addParameterData(c, &nine, &index), c->vtbl->getParameterData(c, 1));
    EXPECT_EQ(index, 1);

    // The next block reuses the queues, with none of this block's points.
    hostChangesClear(changes);
    EXPECT_EQ(c->vtbl->getParameterCount(c), 0);
    EXPECT_EQ(c->vtbl->getParameterData(c, 0), nullptr);
    ASSERT_TRUE(hostChangesAddPoint(changes, 11, 30, 1.0)) << "cleared for the next block";
    ASSERT_EQ(c->vtbl->getParameterCount(c), 1);
    EXPECT_EQ(c->vtbl->getParameterData(c, 0), q) << "the same queue, so pointers the plug-in kept stay valid";
    EXPECT_EQ(q->vtbl->getParameterId(q), 11u);
    ASSERT_EQ(q->vtbl->getPointCount(q), 1);
    ASSERT_EQ(q->vtbl->getPoint(q, 0, &offset, &value), kResultOk);
    EXPECT_EQ(offset, 30);
    EXPECT_EQ(value, 1.0);

    // A plug-in adding a point through the queue: told where it went.
    int32 at = -1;
    ASSERT_EQ(q->vtbl->addPoint(q, 5, 0.5, &at), kResultOk);
    EXPECT_EQ(at, 0) << "before the point at 30";
    EXPECT_EQ(q->vtbl->getPointCount(q), 2);
}

TEST(HostHandler, SendsTheControllersEditsToTheNextBlockAndCountsItsReferences)
{
    HostParamChanges edits;
    hostChangesInit(edits, 1);
    HostHandler handler;
    hostHandlerInit(handler, &edits);
    IComponentHandler* h = asHandler(handler);
    EXPECT_EQ(h->vtbl->beginEdit(h, 5), kResultOk);
    EXPECT_EQ(h->vtbl->performEdit(h, 5, 0.25), kResultOk);
    EXPECT_EQ(h->vtbl->endEdit(h, 5), kResultOk);
    ASSERT_EQ(edits.used, 1);
    EXPECT_EQ(edits.queues[0].id, 5u);
    ASSERT_EQ(edits.queues[0].points.size(), 1u);
    EXPECT_EQ(edits.queues[0].points[0].offset, 0);
    EXPECT_EQ(edits.queues[0].points[0].value, 0.25);
    EXPECT_EQ(h->vtbl->performEdit(h, 6, 0.5), kResultFalse) << "no queue left for a second parameter";

    void* obj = nullptr;
    ASSERT_EQ(h->vtbl->queryInterface(h, kIComponentHandlerIid.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, h);
    EXPECT_EQ(h->vtbl->release(h), 1u);
    EXPECT_EQ(h->vtbl->queryInterface(h, kIBStreamIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

}  // namespace
