// The module-wide count of live COM objects, which decides whether the library may be unloaded.
#pragma once

#include "platform/com.h"

namespace corvane {

// Every COM object of the module derives from this: construction adds one to the
// live-object count and destruction takes one away. It adds no data and no virtual
// slot, so it does not disturb the vtable of the object built on it.
class CountedObject {
public:
    CountedObject();
    CountedObject(const CountedObject&);
    CountedObject& operator=(const CountedObject&) = default;

protected:
    ~CountedObject();
};

// The number of module objects alive now; 0 when the library is loaded. Any thread.
LONG LiveObjectCount();

}  // namespace corvane
