// The library's two creatable classes.
#include "plugin/ClassTable.h"

#include "panel/CBrivoPropPage.h"
#include "plugin/CrossFeedFilter.h"

namespace corvane {

// Each row joins a display name and class id to a creation function; only the filter row carries
// its filter registration.
const FactoryTemplate classTemplates[classTemplateCount] = {
    {PLATFORM_WIDE("Corvane"), &CLSID_CrossFeedFilter, CreateCrossFeedFilter, nullptr,
     &CrossFeedFilter::Registration()},
    {PLATFORM_WIDE("Brivo Properties"), &CLSID_BrivoPropPage, CreateBrivoPropPage, nullptr, nullptr},
};

const ClassTable& BrivoClasses()
{
    // A function-local static is built on the first call, so every entry point then gets the same
    // table.
    static const ClassTable table{classTemplates, classTemplateCount};
    return table;
}

}  // namespace corvane
