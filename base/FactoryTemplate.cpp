// A library's class table.
#include "base/FactoryTemplate.h"

namespace corvane {

const FactoryTemplate* ClassTable::Find(REFCLSID classId) const
{
    for (const FactoryTemplate& row : *this)
        if (SameGuid(*row.classId, classId)) return &row;
    return nullptr;
}

}  // namespace corvane
