// The entry point of the LV2 bundle's shared object: one plug-in, at index 0.
#include "lv2/Lv2CrossFeed.h"

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? corvane::Lv2CrossFeed::Descriptor() : nullptr;
}
