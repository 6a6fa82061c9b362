// Reads and searches the plug-in's parameter descriptions.
#include "host/ParamCatalog.h"

#include "effect/ParamDescriptor.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace corvane {

namespace {

// Compares byte by byte, ignoring case, so labels match however the user types them.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const char* TypeName(MP_TYPE type)
{
    switch (type) {
    case MPT_INT: return "integer";
    case MPT_FLOAT: return "number";
    case MPT_BOOL: return "switch";
    case MPT_ENUM: return "choice";
    // Types without a name of their own show as "other" in the listing.
    default: return "other";
    }
}

}  // namespace

// Reads the count, then each parameter in turn. Any failure returns the plug-in's code with a
// message, and the catalog is left unchanged, because it is replaced only after every description
// was read.
HRESULT ParamCatalog::Read(IMediaParamInfo* info, ParamCatalog& catalog, std::string& error)
{
    DWORD count = 0;
    HRESULT hr = info->GetParamCount(&count);
    if (FAILED(hr)) {
        error = "the plug-in does not say how many parameters it has";
        return hr;
    }
    std::vector<ParamDescription> params;
    for (DWORD index = 0; index < count; ++index) {
        MP_PARAMINFO raw = {};
        hr = info->GetParamInfo(index, &raw);
        if (FAILED(hr)) {
            error = "the plug-in does not describe parameter " + std::to_string(index);
            return hr;
        }
        ParamDescription param;
        // The plug-in's own index, which FindIndex and later AddEnvelope calls use.
        param.index = index;
        // The plug-in's texts are plain ASCII; anything else shows as '?'.
        param.label = AsciiText(raw.szLabel, std::size(raw.szLabel));
        param.unit = AsciiText(raw.szUnitText, std::size(raw.szUnitText));
        param.type = raw.mpType;
        param.minimum = raw.mpdMinValue;
        param.maximum = raw.mpdMaxValue;
        param.neutral = raw.mpdNeutralValue;
        params.push_back(param);
    }
    catalog = ParamCatalog(std::move(params));
    return S_OK;
}

const ParamDescription* ParamCatalog::Find(const std::string& label) const
{
    // Parameters with empty labels are never matched. If two labels differ only in case, the first
    // in catalog order wins.
    for (const ParamDescription& param : params)
        if (!param.label.empty() && SameText(param.label, label)) return &param;
    return nullptr;
}

const ParamDescription* ParamCatalog::FindIndex(DWORD index) const
{
    for (const ParamDescription& param : params)
        if (param.index == index) return &param;
    return nullptr;
}

std::string ParamCatalog::Labels() const
{
    std::string labels;
    // Labels are joined with ", " in catalog order.
    for (const ParamDescription& param : params) labels += (labels.empty() ? "" : ", ") + param.label;
    return labels;
}

std::string ParamCatalog::Listing() const
{
    std::string text = "index  label      type     unit  minimum  maximum  default\n";
    for (const ParamDescription& param : params) {
        char line[160];
        // The fixed widths line the columns up under the header. A longer label pushes its row out
        // of line, and snprintf cuts the row at 159 characters.
        std::snprintf(line, sizeof line, "%5lu  %-9s  %-7s  %-4s  %7g  %7g  %7g\n",
                      static_cast<unsigned long>(param.index), param.label.c_str(), TypeName(param.type),
                      param.unit.c_str(), static_cast<double>(param.minimum), static_cast<double>(param.maximum),
                      static_cast<double>(param.neutral));
        text += line;
    }
    return text;
}

bool ParseNumber(const std::string& text, double* value)
{
    // Leading whitespace is refused because strtod would otherwise skip it and accept " 5".
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod reports a number too small for a double (underflow) with ERANGE as well as
    // one too large; only the second is refused, through its infinite result.
    if (end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

ValueParse ParseValue(const std::string& text, float* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return ValueParse::NotANumber;
    // Reset so that an ERANGE afterwards can only come from this strtod.
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isnan(parsed)) return ValueParse::NotANumber;
    // An infinite result with ERANGE means the text overflowed a double; without ERANGE the text
    // named infinity itself.
    if (std::isinf(parsed)) return errno == ERANGE ? ValueParse::TooLarge : ValueParse::NotANumber;  // "inf" itself
    // Below FLT_MAX plus half a unit in its last place a number rounds to FLT_MAX; from
    // there on it would round to infinity (and converting it would be undefined).
    const double roundsToInfinity = double(FLT_MAX) + std::ldexp(1.0, 103);
    // Values between FLT_MAX and this threshold are set to plus or minus FLT_MAX explicitly rather
    // than converted.
    if (std::fabs(parsed) >= roundsToInfinity) return ValueParse::TooLarge;
    *value = std::fabs(parsed) > double(FLT_MAX) ? std::copysign(FLT_MAX, float(parsed > 0 ? 1 : -1))
                                                 : static_cast<float>(parsed);
    return ValueParse::Ok;
}

std::string ValueProblem(const std::string& text, ValueParse result)
{
    if (result == ValueParse::TooLarge) {
        char largest[40];
        std::snprintf(largest, sizeof largest, "%g", double(FLT_MAX));
        return "'" + text + "' is too large a number (at most " + largest + " either way)";
    }
    return "'" + text + "' is not a number";
}

bool ParseSetting(const std::string& text, const ParamCatalog& catalog, const ParamDescription** param, float* value,
                  std::string& error)
{
    // Splits at the first '=', so "=5" gives an empty label, which Find never matches.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        error = "'" + text + "' is not LABEL=VALUE";
        return false;
    }
    const std::string label = text.substr(0, equals);
    const ParamDescription* found = catalog.Find(label);
    if (found == nullptr) {
        error = "unknown parameter '" + label + "' (parameters: " + catalog.Labels() + ")";
        return false;
    }
    float number = 0.0f;
    const ValueParse parsed = ParseValue(text.substr(equals + 1), &number);
    if (parsed != ValueParse::Ok) {
        error = ValueProblem(text.substr(equals + 1), parsed) + " (for " + found->label + ")";
        return false;
    }
    *param = found;
    *value = number;
    return true;
}

std::string RangeNote(const ParamDescription& param, float value)
{
    // A NaN fails both comparisons, so it too is reported as outside the range.
    if (value >= param.minimum && value <= param.maximum) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%s=%g is outside its range %g to %g", param.label.c_str(), double(value),
                  double(param.minimum), double(param.maximum));
    return text;
}

std::string NumberText(float value)
{
    char text[40];
    // %g keeps six significant digits, so 0.1f prints as 0.1 rather than its full binary value.
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

}  // namespace corvane
