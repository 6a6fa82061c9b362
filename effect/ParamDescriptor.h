// One row of the parameter table and the conversions between display and internal values.
#pragma once

#include "platform/medparam.h"

#include <cstddef>
#include <string>

namespace corvane {

// The host-facing description of a parameter (copied out unchanged as the first
// 148 bytes) followed by the internal range the engine computes with and what the
// other bindings need to know of it.
struct ParamDescriptor {
    MP_PARAMINFO info;
    float internalMin;
    float internalMax;
    const WCHAR* enumText;  // comma-separated value names of an enumeration, or null
    // What the parameter does, in a sentence, as a plug-in port presents it (the
    // switch port says what its turned-over value means, see PluginPorts.h); null
    // for a spare row.
    const char* description;
    // The mix reads the parameter's value and slopes; false for the panel's link
    // switches, which change no sample, and for a spare row.
    bool reachesMix;
    // The unit a plug-in port states for the display value (LV2's units:unit; "%"
    // is units:pc), or null where it has none. Apart from info.szUnitText, which
    // the automation interfaces hand out as it stands: a display value given there
    // in "%" may be a position on a scale rather than a percentage.
    const char* portUnit;
};

static_assert(offsetof(ParamDescriptor, info) == 0, "the description leads the row");

// Maps a display value (what hosts, the panel and the settings stream see) to the
// internal value. Switches give 1 from 0.5 up and 0 otherwise (NaN included);
// integer-like types round the linear result half up. No clamping: values outside
// the display range map linearly outside the internal range. Computed in double,
// returned rounded to float. Pure; callable from any thread.
float DisplayToInternal(const ParamDescriptor& descriptor, float display);

// A display value held to the display range from minimum to maximum: a value past an
// end (an infinity included) becomes that end, a NaN stays NaN. How the bindings that
// hold values to their range (the Linux plug-ins, the file host) hold them. Pure;
// callable from any thread.
float HeldToRange(float display, float minimum, float maximum);

// Maps an internal value back to a display value: switches unchanged, every other
// type linearly, without rounding. Pure; callable from any thread.
float InternalToDisplay(const ParamDescriptor& descriptor, float internal);

// A NUL-terminated wide text of at most `capacity` characters as ASCII: every
// character past ASCII shows as '?'. The product's texts are plain ASCII.
std::string AsciiText(const WCHAR* text, std::size_t capacity);

// The parameter's label (what hosts see through the automation interfaces) as ASCII:
// the name of its port, control or command-line setting.
std::string AsciiLabel(const ParamDescriptor& descriptor);

// The symbol a plug-in format keys a parameter by (an LV2 port symbol, a saved
// value's name): the label in lower case, with anything but letters, digits and
// '_' turned into '_' and a leading digit preceded by '_' (a C identifier).
std::string SymbolOfLabel(const std::string& label);

}  // namespace corvane
