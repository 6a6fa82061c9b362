// The automation text file: one envelope segment per line, for any parameter by label.
//
//   # parameter  start  end   from  to   curve
//   PanL         0.5    2.5   10    40   linear
//
// Times are in seconds from the start of the file, values in the parameter's display
// units, curves one of jump, linear, square, invsquare, sine. Blank lines and text after
// '#' are ignored.
#pragma once

#include "host/ParamCatalog.h"

#include <string>
#include <vector>

namespace corvane {

struct AutomationSegment {
    DWORD param = 0;
    MP_ENVELOPE_SEGMENT segment = {};
    int line = 0;  // where it was written, for messages
};

struct AutomationParse {
    bool ok = false;
    std::string error;  // "line N: ..." when not ok
    std::vector<AutomationSegment> segments;
};

// The longest time a segment may reach, in seconds (about 31 years): far inside the
// range of reference times, so that no conversion overflows.
constexpr double largestAutomationTime = 1.0e9;

// Parses text against the catalog's labels. Never throws; any text gives either the
// segments or the first error with its line number.
AutomationParse ParseAutomation(const std::string& text, const ParamCatalog& catalog);
// The curve of a name (case ignored), or false.
bool CurveByName(const std::string& name, MP_CURVE_TYPE* curve);

// One note per parameter whose segments reach outside its range, for the first such
// value: "line 3: PanL=90 is outside its range 0 to 50 (and 2 more values outside it)".
std::vector<std::string> RangeNotes(const std::vector<AutomationSegment>& segments, const ParamCatalog& catalog);

// Holds every segment's values to its parameter's range (HeldToRange), as the host holds
// every value it hands the plug-in.
void HoldToRanges(std::vector<AutomationSegment>& segments, const ParamCatalog& catalog);

// Control thread. Gives the plug-in each parameter's segments in one AddEnvelope
// call, in the order the file lists them; parameters in the order they first appear.
// S_OK, or the first refusal, with the parameter it was for in refusedParam.
HRESULT SendAutomation(IMediaParams* params, const std::vector<AutomationSegment>& segments, DWORD* refusedParam);

}  // namespace corvane
