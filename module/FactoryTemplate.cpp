// The library's two creatable classes.
#include "module/FactoryTemplate.h"

#include "filter/CrossFeedFilter.h"
#include "panel/CBrivoPropPage.h"

// Only the filter row carries a filter registration, and neither row has a load or unload
// function.
const FactoryTemplate classTemplates[classTemplateCount] = {
    {PLATFORM_WIDE("Corvane"), &CLSID_CrossFeedFilter, CreateCrossFeedFilter, nullptr,
     &CrossFeedFilter::Registration()},
    {PLATFORM_WIDE("Brivo Properties"), &CLSID_BrivoPropPage, CreateBrivoPropPage, nullptr, nullptr},
};

const FactoryTemplate* FindClassTemplate(REFCLSID classId)
{
    // A linear search by class id; an id that no row matches gives null.
    for (const FactoryTemplate& row : classTemplates)
        if (SameGuid(*row.classId, classId)) return &row;
    return nullptr;
}
