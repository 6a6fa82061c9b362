// The table of the classes this library creates: one row per class, driving
// DllGetClassObject, self-registration and the installer's knowledge of the class id.
#pragma once

#include "filter/FilterRegistration.h"
#include "platform/com.h"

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
    LoadUnloadFunction loadUnload;            // may be null
    const FilterRegistration* registration;   // null: not registered as a filter
};

constexpr int classTemplateCount = 2;
// Row 0: the cross-feed filter "Corvane"; row 1: its property page "Brivo Properties".
extern const FactoryTemplate classTemplates[classTemplateCount];

// The row that creates classId, or null.
const FactoryTemplate* FindClassTemplate(REFCLSID classId);
