// The LADSPA descriptor built from a parameter table: one control port per
// parameter, named and hinted from its row.
#include "ladspa/LadspaDescriptor.h"

#include "effect/PluginPorts.h"
#include "support/WiderParamTable.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(LadspaDescriptor, APortForAParameterAppendedToTheTable)
{
    LadspaDescriptor tables(WiderParamTable());
    const LADSPA_Descriptor& descriptor = tables.Descriptor();
    ASSERT_EQ(descriptor.PortCount, portFirstControl + widthIndex + 1) << "no port for the spare row";
    const unsigned long width = portFirstControl + widthIndex;
    EXPECT_STREQ(descriptor.PortNames[width], "Width");
    EXPECT_EQ(descriptor.PortDescriptors[width], LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL);
    const LADSPA_PortRangeHint& hint = descriptor.PortRangeHints[width];
    EXPECT_EQ(hint.HintDescriptor, LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_MIDDLE);
    EXPECT_EQ(hint.LowerBound, 0.0f);
    EXPECT_EQ(hint.UpperBound, 100.0f);
    // The product's parameters keep their ports.
    for (DWORD param = 0; param < paramCount; ++param)
        EXPECT_EQ(descriptor.PortNames[portFirstControl + param], AsciiLabel(ParamTableRow(param))) << param;
}

}  // namespace
