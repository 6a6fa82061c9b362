// The module-wide live-object count, changed only with interlocked operations.
#include "base/CountedObject.h"

#include "platform/sync.h"

namespace corvane {

namespace {

LONG volatile liveObjects = 0;

}  // namespace

CountedObject::CountedObject() { InterlockedIncrement(&liveObjects); }

// A copy is one more live object, just as a newly constructed one is.
CountedObject::CountedObject(const CountedObject&) { InterlockedIncrement(&liveObjects); }

CountedObject::~CountedObject() { InterlockedDecrement(&liveObjects); }

LONG LiveObjectCount() { return InterlockedCompareExchange(&liveObjects, 0, 0); }

}  // namespace corvane
