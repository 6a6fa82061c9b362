// The bundle's Turtle, written from a parameter table: one control port per
// parameter, in table order, with its row's label, description, range and default.
#include "lv2/Lv2Turtle.h"

#include "effect/PluginPorts.h"
#include "support/WiderParamTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvane;

namespace {

const Lv2TurtleInfo build = {"urn:corvane:test", "1.2.3.4", "Maker", "corvane.so"};

// The text of the control port with this index, up to the end of its block.
std::string PortBlock(const std::string& turtle, std::uint32_t port)
{
    const std::size_t at = turtle.find("lv2:index " + std::to_string(port) + " ;");
    if (at == std::string::npos) return "";
    return turtle.substr(at, turtle.find(']', at) - at);
}

TEST(Lv2Turtle, APortForAParameterAppendedToTheTable)
{
    const Lv2Turtle turtle(build, WiderParamTable());
    std::string error;
    ASSERT_TRUE(turtle.Check(error)) << error;
    const std::string description = turtle.Description();
    const std::string width = PortBlock(description, portFirstControl + widthIndex);
    ASSERT_FALSE(width.empty()) << description;
    for (const char* expected :
         {"lv2:symbol \"width\"", "lv2:name \"Width\"", "rdfs:comment \"Width of the stereo image.\"",
          "lv2:default 50.0", "lv2:minimum 0.0", "lv2:maximum 100.0", "units:unit units:pc"})
        EXPECT_NE(width.find(expected), std::string::npos) << expected << " in\n" << width;
    EXPECT_TRUE(PortBlock(description, portFirstControl + widthIndex + 1).empty()) << "no port for the spare row";
}

TEST(Lv2Turtle, EachPortCarriesItsRowsDescription)
{
    const std::string description = Lv2Turtle(build).Description();
    for (DWORD param = 0; param < paramCount; ++param) {
        const std::string port = PortBlock(description, portFirstControl + param);
        const std::string comment = std::string("rdfs:comment \"") + ParamTableRow(param).description + "\"";
        EXPECT_NE(port.find(comment), std::string::npos) << param;
    }
}

TEST(Lv2Turtle, StatesEachPortsKindAndNoUnitForTheProductsScales)
{
    // The gains and pans are positions on a scale (a gain of 10 is unity), not
    // percentages: no unit. The enable switch is an integer from 0 to 1, not a
    // toggle, which GStreamer would start at false; the link switches stay toggles.
    const struct {
        DWORD param;
        const char* properties;
    } ports[] = {
        {paramBypass, "lv2:portProperty lv2:integer ;\n        lv2:designation lv2:enabled\n"},
        {paramGainR, "lv2:maximum 20.0\n"},
        {paramGainL, "lv2:maximum 20.0\n"},
        {paramPanR, "lv2:maximum 50.0\n"},
        {paramPanL, "lv2:maximum 50.0\n"},
        {paramXGain, "lv2:maximum 1.0 ;\n        lv2:portProperty lv2:toggled\n"},
        {paramXPan, "lv2:maximum 1.0 ;\n        lv2:portProperty lv2:toggled\n"},
    };
    const std::string description = Lv2Turtle(build).Description();
    for (const auto& p : ports) {
        const std::string port = PortBlock(description, portFirstControl + p.param);
        EXPECT_NE(port.find(p.properties), std::string::npos) << p.param << " in\n" << port;
        EXPECT_EQ(port.find("units:"), std::string::npos) << p.param << " in\n" << port;
    }
    EXPECT_NE(PortBlock(description, portFirstControl + paramBypass).find("lv2:default 1.0 ;"), std::string::npos);
}

TEST(Lv2Turtle, RefusesARowWhoseTextsTurtleCannotHold)
{
    const ParamDescriptor quoted = {{MPT_FLOAT, 0x0F, 0.0f, 1.0f, 0.0f, PLATFORM_WIDE(""), PLATFORM_WIDE("Odd")},
                                    0.0f,
                                    1.0f,
                                    nullptr,
                                    "A \"quoted\" word.",
                                    true,
                                    nullptr};
    const ParamDescriptor rows[] = {quoted, {}};
    const ParamTable table(rows, 1, 2);
    std::string error;
    EXPECT_FALSE(Lv2Turtle(build, table).Check(error));
    EXPECT_NE(error.find("parameter 0 ('Odd')"), std::string::npos) << error;
}

}  // namespace
