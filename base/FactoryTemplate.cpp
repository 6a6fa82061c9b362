// A library's class table.
#include "base/FactoryTemplate.h"

const FactoryTemplate* ClassTable::Find(REFCLSID classId) const
{
    for (const FactoryTemplate& row : *this)
        if (SameGuid(*row.classId, classId)) return &row;
    return nullptr;
}
