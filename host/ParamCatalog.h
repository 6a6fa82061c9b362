// The plug-in's parameters as it describes them through IMediaParamInfo: labels, units,
// ranges and defaults, found by label.
#pragma once

#include "platform/medparam.h"

#include <string>
#include <vector>

namespace corvane {

struct ParamDescription {
    DWORD index = 0;
    std::string label;
    std::string unit;
    MP_TYPE type = MPT_FLOAT;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float neutral = 0.0f;
};

class ParamCatalog {
public:
    ParamCatalog() = default;
    explicit ParamCatalog(std::vector<ParamDescription> params) : params(std::move(params)) {}

    // Control thread: every parameter info reports; on failure error says why.
    static HRESULT Read(IMediaParamInfo* info, ParamCatalog& catalog, std::string& error);

    const std::vector<ParamDescription>& Params() const { return params; }
    // The parameter with this label, compared without regard to case; null for none.
    const ParamDescription* Find(const std::string& label) const;
    // The parameter at this index of the plug-in's table; null for none.
    const ParamDescription* FindIndex(DWORD index) const;
    // "Enabled, GainR, ..." for messages.
    std::string Labels() const;
    // A table of the parameters for --list.
    std::string Listing() const;

private:
    std::vector<ParamDescription> params;
};

// Parses "LABEL=VALUE" against the catalog: the parameter and its display value, or
// false with a message in error for a malformed text, an unknown label or a value that is
// not a finite number.
bool ParseSetting(const std::string& text, const ParamCatalog& catalog, const ParamDescription** param, float* value,
                  std::string& error);
// Parses a whole text as a finite decimal number (no trailing characters). A number too
// small for a double (1e-400) is taken as the nearest one it can hold (0), not refused.
bool ParseNumber(const std::string& text, double* value);
// How a text reads as a parameter's 32-bit float value.
enum class ValueParse { Ok, NotANumber, TooLarge };
// Parses a whole text as a parameter value: the float nearest the decimal number. A
// number too small for a float (1e-310) becomes the nearest float, 0 or a denormal; one
// larger in size than the largest float (after rounding) is TooLarge; "nan", "inf" and
// anything that is not a decimal number are NotANumber.
ValueParse ParseValue(const std::string& text, float* value);
// "'<text>' is not a number" or "'<text>' is too large...": the reason ParseValue refused text.
std::string ValueProblem(const std::string& text, ValueParse result);
// "GainR=30 is outside its range 0 to 20" for a value outside the parameter's range,
// empty for one inside it. The host holds such values to the range (HeldToRange).
std::string RangeNote(const ParamDescription& param, float value);
// A value as messages show it: "20", "1e+30".
std::string NumberText(float value);

}  // namespace corvane
