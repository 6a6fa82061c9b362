// Conversions between display values and internal values of a parameter, and its
// texts as ASCII.
#include "effect/ParamDescriptor.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace corvane {

namespace {

// Maps x linearly from [fromMin, fromMax] onto [toMin, toMax] in double precision.
// The span is read through a volatile so that an empty range always divides at
// run time: zero by zero then gives the processor's default NaN, which is the
// value the spare row reports, instead of a NaN the compiler might fold in.
double MapLinear(double x, double fromMin, double fromMax, double toMin, double toMax)
{
    volatile double span = fromMax - fromMin;
    const double ratio = (x - fromMin) / span;
    return toMin + (toMax - toMin) * ratio;
}

// Rounds to float, keeping a finite number finite: a result just past the largest
// float (a value near the limit carried through the range's ratio) would otherwise
// round to an infinity, which no settings stream could then hold.
float Narrow(double x)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (x > largest && std::isfinite(x)) return std::numeric_limits<float>::max();
    if (x < -largest && std::isfinite(x)) return -std::numeric_limits<float>::max();
    return static_cast<float>(x);
}

}  // namespace

float HeldToRange(float display, float minimum, float maximum)
{
    if (display < minimum) return minimum;
    if (display > maximum) return maximum;
    return display;
}

float DisplayToInternal(const ParamDescriptor& descriptor, float display)
{
    const MP_PARAMINFO& info = descriptor.info;
    if (info.mpType == MPT_BOOL) return display >= 0.5f ? 1.0f : 0.0f;

    const double linear =
        MapLinear(display, info.mpdMinValue, info.mpdMaxValue, descriptor.internalMin, descriptor.internalMax);
    if (info.mpType == MPT_FLOAT) return Narrow(linear);
    return Narrow(std::floor(linear + 0.5));
}

float InternalToDisplay(const ParamDescriptor& descriptor, float internal)
{
    const MP_PARAMINFO& info = descriptor.info;
    if (info.mpType == MPT_BOOL) return internal;
    return Narrow(
        MapLinear(internal, descriptor.internalMin, descriptor.internalMax, info.mpdMinValue, info.mpdMaxValue));
}

std::string AsciiText(const WCHAR* text, std::size_t capacity)
{
    std::string ascii;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        ascii += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return ascii;
}

std::string AsciiLabel(const ParamDescriptor& descriptor)
{
    return AsciiText(descriptor.info.szLabel, std::size(descriptor.info.szLabel));
}

std::string SymbolOfLabel(const std::string& label)
{
    std::string symbol;
    for (char c : label) {
        if (c >= 'A' && c <= 'Z') symbol += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') symbol += c;
        else symbol += '_';
    }
    if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9')) symbol.insert(0, "_");
    return symbol;
}

}  // namespace corvane
