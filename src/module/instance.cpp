// Instance creation: the one place where processors and controllers come into
// being. Any thread may call it, also concurrently: it touches no shared state.
#include "module/factory.h"

tresult factoryCreateInstance(IPluginFactory3*, FIDString, FIDString, void** obj)
{
    // No class can be created yet.
    *obj = nullptr;
    return kNoInterface;
}
