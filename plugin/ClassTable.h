// The library's two creatable classes.
#pragma once

#include "base/FactoryTemplate.h"

namespace corvane {

constexpr int classTemplateCount = 2;
// Row 0: the cross-feed filter "Corvane"; row 1: its property page "Brivo Properties".
extern const FactoryTemplate classTemplates[classTemplateCount];

// The table the library's entry points serve.
const ClassTable& BrivoClasses();

}  // namespace corvane
