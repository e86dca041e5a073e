// The FUnknown slots of the host's objects that live for the length of the call
// they are passed to (streams, parameter changes and their queues): the host owns
// them, so their reference counts are not kept, and each answers for FUnknown and
// its own interface.
#pragma once

#include "vst3/base.h"

template <class Interface>
tresult answerQuery(Interface* self, const TUID iid, void** obj, const Uid& own)
{
    if (uidEquals(iid, kFUnknownIid) || uidEquals(iid, own)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

template <class Interface>
uint32 countsNothing(Interface*)
{
    return 1;
}
