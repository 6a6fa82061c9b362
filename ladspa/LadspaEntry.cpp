// The entry point of the LADSPA shared object: one plug-in, at index 0.
#include "ladspa/LadspaCrossFeed.h"

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(unsigned long index)
{
    return index == 0 ? corvane::LadspaCrossFeed::Descriptor() : nullptr;
}
