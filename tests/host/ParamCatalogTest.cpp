// Settings given as LABEL=VALUE, found by label in the plug-in's descriptions.
#include "host/ParamCatalog.h"

#include "support/FakeAutomationOwner.h"
#include "support/WiderParamTable.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace corvane;

namespace {

ParamCatalog Catalog()
{
    std::vector<ParamDescription> params(2);
    params[0].index = 1;
    params[0].label = "GainR";
    params[1].index = 3;
    params[1].label = "PanR";
    return ParamCatalog(params);
}

TEST(ParamCatalog, FindsParametersByLabelWhateverTheCase)
{
    const ParamCatalog catalog = Catalog();
    ASSERT_NE(catalog.Find("panr"), nullptr);
    EXPECT_EQ(catalog.Find("PANR")->index, 3u);
    EXPECT_EQ(catalog.Find("Pan"), nullptr);
    EXPECT_EQ(catalog.Find(""), nullptr);
    EXPECT_EQ(catalog.Labels(), "GainR, PanR");
}

// A parameter appended to the table reaches the catalogue through the automation
// object's descriptions, with its label, unit, range and default.
TEST(ParamCatalog, ReadsEveryParameterOfThePluginsTable)
{
    FakeAutomationOwner owner(WiderParamTable());
    ParamCatalog catalog;
    std::string error;
    ASSERT_EQ(S_OK, ParamCatalog::Read(owner.ParamSource(), catalog, error)) << error;
    EXPECT_EQ(catalog.Labels(), "Enabled, GainR, GainL, PanR, PanL, XGain, XPan, Width");
    const ParamDescription* width = catalog.Find("width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->index, widthIndex);
    EXPECT_EQ(width->unit, "%");
    EXPECT_EQ(width->type, MPT_FLOAT);
    EXPECT_EQ(width->minimum, 0.0f);
    EXPECT_EQ(width->maximum, 100.0f);
    EXPECT_EQ(width->neutral, 50.0f);
}

TEST(ParamCatalog, ParsesSettingsIntoParameterAndDisplayValue)
{
    const struct {
        const char* text;
        DWORD index;
        float value;
    } cases[] = {
        {"GainR=12", 1, 12.0f},
        {"panr=-2.5", 3, -2.5f},
        {"PanR=1e1", 3, 10.0f},
        {"GainR=30", 1, 30.0f},
        // Too small for a double (strtod says ERANGE) or for a float: the nearest float.
        {"PanR=1e-310", 3, 0.0f},
        {"PanR=1e-400", 3, 0.0f},
        {"PanR=1e-40", 3, 1e-40f},  // a float denormal, kept
        // The largest float, exactly and as printed to 8 digits (rounds to it).
        {"GainR=3.4028234663852886e38", 1, FLT_MAX},
        {"GainR=-3.4028235e38", 1, -FLT_MAX},
    };
    const ParamCatalog catalog = Catalog();
    for (const auto& c : cases) {
        const ParamDescription* param = nullptr;
        float value = 0.0f;
        std::string error;
        ASSERT_TRUE(ParseSetting(c.text, catalog, &param, &value, error)) << c.text << ": " << error;
        EXPECT_EQ(param->index, c.index) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ParamCatalog, RefusesMalformedSettingsWithAReason)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"GainR", "'GainR' is not LABEL=VALUE"},
        {"Gain=3", "unknown parameter 'Gain' (parameters: GainR, PanR)"},
        {"GainR=", "'' is not a number (for GainR)"},
        {"GainR= 3", "' 3' is not a number (for GainR)"},
        {"GainR=3dB", "'3dB' is not a number (for GainR)"},
        {"GainR=nan", "'nan' is not a number (for GainR)"},
        {"GainR=inf", "'inf' is not a number (for GainR)"},
        {"GainR=1e300", "'1e300' is too large a number (at most 3.40282e+38 either way) (for GainR)"},
        {"GainR=-1e400", "'-1e400' is too large a number (at most 3.40282e+38 either way) (for GainR)"},
        // Half a unit past the largest float rounds to infinity.
        {"GainR=3.40282356779733661637539395458142568448e38",
         "'3.40282356779733661637539395458142568448e38' is too large a number (at most 3.40282e+38 either way) (for "
         "GainR)"},
    };
    for (const auto& c : cases) {
        const ParamDescription* param = nullptr;
        float value = 0.0f;
        std::string error;
        EXPECT_FALSE(ParseSetting(c.text, Catalog(), &param, &value, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(param, nullptr) << c.text;
    }
}

}  // namespace
