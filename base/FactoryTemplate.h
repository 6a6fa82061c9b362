// A row of a library's class table: one row per class, driving DllGetClassObject
// and self-registration.
#pragma once

#include "base/FilterRegistration.h"
#include "platform/com.h"

namespace corvane {

// Creates one object of a class: its non-delegating IUnknown, or null when it could
// not be allocated. A failure of construction is written into result while the
// object is still returned (the caller then destroys it).
typedef IUnknown* (*CreateObjectFunction)(IUnknown* outer, HRESULT* result);
// Called at library load (loading TRUE) and unload (loading FALSE).
typedef void (*LoadUnloadFunction)(BOOL loading, const CLSID* classId);

struct FactoryTemplate {
    const WCHAR* name;
    const CLSID* classId;
    CreateObjectFunction create;
    LoadUnloadFunction loadUnload;           // may be null
    const FilterRegistration* registration;  // null: not registered as a filter
};

// The rows of a library's class table, which its module entry points hand to the
// module server and to self-registration.
struct ClassTable {
    const FactoryTemplate* rows;
    int count;

    const FactoryTemplate* begin() const { return rows; }
    const FactoryTemplate* end() const { return rows + count; }
    // The row that creates classId, or null.
    const FactoryTemplate* Find(REFCLSID classId) const;
};

}  // namespace corvane
