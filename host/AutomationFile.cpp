// Parses automation text files into envelope segments.
#include "host/AutomationFile.h"

#include "effect/ParamDescriptor.h"

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

namespace corvane {

namespace {

// Splits on runs of whitespace, so leading, trailing or repeated spaces and tabs give no empty
// fields, and a blank line gives an empty vector.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) fields.push_back(word);
    return fields;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because passing a negative char, such as a byte above
    // 127 where char is signed, to tolower is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Seconds to reference time (100 ns units), to the nearest unit.
REFERENCE_TIME ToReferenceTime(double seconds) { return static_cast<REFERENCE_TIME>(std::llround(seconds * 1.0e7)); }

bool ParseTime(const std::string& text, double* seconds)
{
    // A time is accepted only when ParseNumber takes the whole text as a finite number from 0 to
    // largestAutomationTime. The cap keeps seconds * 1e7 at or below 1e16, well inside the 64-bit
    // reference time, so "2.5" becomes 25,000,000 units with no overflow.
    return ParseNumber(text, seconds) && *seconds >= 0.0 && *seconds <= largestAutomationTime;
}

}  // namespace

bool CurveByName(const std::string& name, MP_CURVE_TYPE* curve)
{
    // The names are in lower case, so comparing them with the lowered input makes "Linear" or
    // "SINE" match too.
    static const struct {
        const char* name;
        MP_CURVE_TYPE curve;
    } curves[] = {{"jump", MP_CURVE_JUMP},
                  {"linear", MP_CURVE_LINEAR},
                  {"square", MP_CURVE_SQUARE},
                  {"invsquare", MP_CURVE_INVSQUARE},
                  {"sine", MP_CURVE_SINE}};
    const std::string lower = Lower(name);
    for (const auto& entry : curves) {
        if (lower == entry.name) {
            *curve = entry.curve;
            return true;
        }
    }
    // With no match, *curve is left as the caller set it.
    return false;
}

AutomationParse ParseAutomation(const std::string& text, const ParamCatalog& catalog)
{
    AutomationParse result;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Records the message with the current line number and clears the segments, so a failed parse
    // never hands back part of the file. It returns the result with ok still false, and each
    // caller returns that at once, so parsing stops at the first bad line.
    auto fail = [&](const std::string& message) {
        result.error = "line " + std::to_string(number) + ": " + message;
        result.segments.clear();
        return result;
    };
    while (std::getline(lines, line)) {
        ++number;
        // A '#' anywhere ends the line's content, so whole-line and trailing comments are both
        // dropped, and there is no way to write a literal '#'.
        const std::size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        const std::vector<std::string> fields = Fields(line);  // also drops a CR before the newline
        // Blank and comment-only lines have already advanced number, so error line numbers match
        // the file as written.
        if (fields.empty()) continue;
        if (fields.size() != 6)
            return fail("expected 6 fields (parameter start end from to curve), found " +
                        std::to_string(fields.size()));

        const ParamDescription* param = catalog.Find(fields[0]);
        if (param == nullptr)
            return fail("unknown parameter '" + fields[0] + "' (parameters: " + catalog.Labels() + ")");
        double start = 0.0, end = 0.0;
        float from = 0.0f, to = 0.0f;
        if (!ParseTime(fields[1], &start)) return fail("start time '" + fields[1] + "' is not a time in seconds");
        if (!ParseTime(fields[2], &end)) return fail("end time '" + fields[2] + "' is not a time in seconds");
        // Equal start and end times are allowed, which gives a segment of zero length.
        if (end < start) return fail("the segment ends before it starts");
        // Values are only parsed here, not checked against the parameter's range; RangeNotes and
        // HoldToRanges do that afterwards.
        const ValueParse fromParsed = ParseValue(fields[3], &from);
        if (fromParsed != ValueParse::Ok)
            return fail("start value " + ValueProblem(fields[3], fromParsed) + " (for " + param->label + ")");
        const ValueParse toParsed = ParseValue(fields[4], &to);
        if (toParsed != ValueParse::Ok)
            return fail("end value " + ValueProblem(fields[4], toParsed) + " (for " + param->label + ")");
        MP_CURVE_TYPE curve = MP_CURVE_JUMP;
        if (!CurveByName(fields[5], &curve))
            return fail("unknown curve '" + fields[5] + "' (jump, linear, square, invsquare, sine)");

        AutomationSegment segment;
        segment.param = param->index;
        segment.line = number;
        // Rounded to the nearest 100 ns unit, so a start of 0.5 s becomes 5,000,000.
        segment.segment.rtStart = ToReferenceTime(start);
        segment.segment.rtEnd = ToReferenceTime(end);
        segment.segment.valStart = static_cast<MP_DATA>(from);
        segment.segment.valEnd = static_cast<MP_DATA>(to);
        segment.segment.iCurve = curve;
        segment.segment.flags = MPF_ENVLP_STANDARD;
        result.segments.push_back(segment);
    }
    // Reached only when every line parsed; empty or comment-only text gives ok with no segments.
    result.ok = true;
    return result;
}

std::vector<std::string> RangeNotes(const std::vector<AutomationSegment>& segments, const ParamCatalog& catalog)
{
    struct Outside {
        std::string first;  // the note for the first value outside the range
        std::size_t more = 0;
    };
    // Keeps parameters in the order of their first out-of-range value, since iterating the map
    // would sort them by index instead.
    std::vector<DWORD> order;
    std::map<DWORD, Outside> outside;
    for (const AutomationSegment& each : segments) {
        const ParamDescription* param = catalog.FindIndex(each.param);
        // Segments whose index is not in the catalog are skipped without a note.
        if (param == nullptr) continue;
        // Both ends are checked. When both are outside, the start value gets the note and the end
        // value counts as one more.
        for (float value : {each.segment.valStart, each.segment.valEnd}) {
            const std::string note = RangeNote(*param, value);
            if (note.empty()) continue;
            auto found = outside.find(each.param);
            if (found == outside.end()) {
                order.push_back(each.param);
                outside[each.param].first = "line " + std::to_string(each.line) + ": " + note;
            } else {
                ++found->second.more;
            }
        }
    }
    std::vector<std::string> notes;
    for (DWORD index : order) {
        // operator[] cannot insert here, because every index in order already has an entry.
        const Outside& entry = outside[index];
        notes.push_back(entry.first);
        if (entry.more > 0)
            notes.back() +=
                " (and " + std::to_string(entry.more) + " more value" + (entry.more == 1 ? "" : "s") + " outside it)";
    }
    return notes;
}

void HoldToRanges(std::vector<AutomationSegment>& segments, const ParamCatalog& catalog)
{
    for (AutomationSegment& each : segments) {
        const ParamDescription* param = catalog.FindIndex(each.param);
        if (param == nullptr) continue;
        each.segment.valStart = HeldToRange(each.segment.valStart, param->minimum, param->maximum);
        each.segment.valEnd = HeldToRange(each.segment.valEnd, param->minimum, param->maximum);
    }
}

HRESULT SendAutomation(IMediaParams* params, const std::vector<AutomationSegment>& segments, DWORD* refusedParam)
{
    std::vector<DWORD> order;
    std::map<DWORD, std::vector<MP_ENVELOPE_SEGMENT>> byParam;
    for (const AutomationSegment& each : segments) {
        // operator[] creates an empty list the first time a parameter is seen, so an empty list
        // marks a new parameter to record in order.
        std::vector<MP_ENVELOPE_SEGMENT>& list = byParam[each.param];
        if (list.empty()) order.push_back(each.param);
        list.push_back(each.segment);
    }
    for (DWORD param : order) {
        std::vector<MP_ENVELOPE_SEGMENT>& list = byParam[param];
        // list.data() is valid because every parameter in order has at least one segment.
        const HRESULT hr = params->AddEnvelope(param, static_cast<DWORD>(list.size()), list.data());
        // The first refusal stops sending: later parameters are not sent, and earlier ones stay
        // added. refusedParam is written only on failure.
        if (FAILED(hr)) {
            *refusedParam = param;
            return hr;
        }
    }
    // With no segments, the plug-in is never called.
    return S_OK;
}

}  // namespace corvane
