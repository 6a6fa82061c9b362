// Writes the bundle's Turtle: every control port's name, symbol, unit, range,
// default and properties come from the parameter table (the unit from the row's
// plug-in unit, none where it has none).
#include "lv2/Lv2Turtle.h"

#include "effect/ParamTable.h"
#include "effect/PluginPorts.h"

#include <cstdio>
#include <sstream>
#include <utility>

namespace corvane {

namespace {

const char prefixes[] = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                        "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                        "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n";

// A float as a Turtle decimal (or double) literal that reads back to the same float.
std::string Number(float value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string number = text;
    if (number.find_first_of(".e") == std::string::npos) number += ".0";
    return number;
}

bool FitForTurtle(const std::string& text)
{
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>') return false;
    return true;
}

// The version's four numbers, or false.
bool VersionParts(const std::string& version, unsigned parts[4])
{
    char tail = 0;
    return std::sscanf(version.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) == 4;
}

// An audio port, with its place (left or right) in the stereo group it belongs to.
void AudioPort(std::ostringstream& out, std::uint32_t index, bool input, const char* symbol, const char* name,
               const std::string& group, bool left)
{
    out << "        a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol \"" << symbol << "\" ;\n"
        << "        lv2:name \"" << name << "\" ;\n"
        << "        pg:group <" << group << "> ;\n"
        << "        lv2:designation pg:" << (left ? "left" : "right") << "\n";
}

// A stereo group of two audio ports; hosts that take a plug-in as one multichannel
// filter (GStreamer's lv2 element) need the inputs and the outputs grouped this way.
void StereoGroup(std::ostringstream& out, const std::string& group, bool input, const char* symbol, const char* name)
{
    out << "<" << group << ">\n"
        << "    a pg:StereoGroup , pg:" << (input ? "InputGroup" : "OutputGroup") << " ;\n"
        << "    lv2:symbol \"" << symbol << "\" ;\n"
        << "    lv2:name \"" << name << "\" .\n";
}

void ControlPort(std::ostringstream& out, const ParamTable& table, DWORD param)
{
    const ParamDescriptor& row = table.Row(param);
    const MP_PARAMINFO& p = row.info;
    const std::string label = AsciiLabel(row);
    const std::string unit = row.portUnit != nullptr ? row.portUnit : "";
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << (portFirstControl + param) << " ;\n"
        << "        lv2:symbol \"" << SymbolOfLabel(label) << "\" ;\n"
        << "        lv2:name \"" << label << "\" ;\n";
    // For hosts that show a port's description.
    if (row.description != nullptr) out << "        rdfs:comment \"" << row.description << "\" ;\n";
    out << "        lv2:default " << Number(PortDefault(table, param)) << " ;\n"
        << "        lv2:minimum " << Number(p.mpdMinValue) << " ;\n"
        << "        lv2:maximum " << Number(p.mpdMaxValue);
    if (PortIsToggled(table, param)) out << " ;\n        lv2:portProperty lv2:toggled";
    if (PortIsInteger(table, param)) out << " ;\n        lv2:portProperty lv2:integer";
    // Hosts with a bypass button of their own drive the switch through this designation.
    if (PortIsEnableSwitch(param)) out << " ;\n        lv2:designation lv2:enabled";
    if (unit == "%") {
        out << " ;\n        units:unit units:pc";
    } else if (!unit.empty()) {
        out << " ;\n        units:unit [\n"
            << "            a units:Unit ;\n"
            << "            rdfs:label \"" << unit << "\" ;\n"
            << "            units:symbol \"" << unit << "\" ;\n"
            << "            units:render \"%f " << unit << "\"\n"
            << "        ]";
    }
    out << "\n";
}

}  // namespace

Lv2Turtle::Lv2Turtle(Lv2TurtleInfo description, const ParamTable& params) : info(std::move(description)), table(&params)
{
}

const char* Lv2Turtle::DescriptionFile() { return "corvane.ttl"; }

bool Lv2Turtle::Check(std::string& error) const
{
    unsigned parts[4];
    if (!VersionParts(info.version, parts)) {
        error = "the version '" + info.version + "' is not four numbers separated by dots";
        return false;
    }
    const std::pair<const char*, const std::string*> texts[] = {
        {"URI", &info.uri}, {"maker", &info.maker}, {"binary", &info.binary}};
    for (const auto& text : texts) {
        if (!FitForTurtle(*text.second)) {
            error = std::string("the ") + text.first + " '" + *text.second + "' cannot be written in Turtle";
            return false;
        }
    }
    for (DWORD param = 0; param < table->Described(); ++param) {
        const ParamDescriptor& row = table->Row(param);
        const std::string label = AsciiLabel(row);
        if (!FitForTurtle(label) || (row.description != nullptr && !FitForTurtle(row.description))) {
            error = "the label or description of parameter " + std::to_string(param) + " ('" + label +
                    "') cannot be written in Turtle";
            return false;
        }
    }
    return true;
}

std::string Lv2Turtle::Manifest() const
{
    std::ostringstream out;
    out << prefixes << "\n"
        << "<" << info.uri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << info.binary << "> ;\n"
        << "    rdfs:seeAlso <" << DescriptionFile() << "> .\n";
    return out.str();
}

std::string Lv2Turtle::Description() const
{
    // LV2 has a minor and a micro version; the product's quad a.b.c.d gives minor b and
    // micro c·1000 + d, so that later builds of one release still compare as newer.
    unsigned parts[4] = {};
    VersionParts(info.version, parts);
    const std::string inputs = info.uri + "#in", outputs = info.uri + "#out";
    std::ostringstream out;
    out << prefixes << "\n";
    StereoGroup(out, inputs, true, "in", "Input");
    out << "\n";
    StereoGroup(out, outputs, false, "out", "Output");
    out << "\n"
        << "<" << info.uri << ">\n"
        << "    a lv2:Plugin , lv2:SpatialPlugin ;\n"
        << "    doap:name \"Corvane\" ;\n"
        << "    foaf:maker [\n"
        << "        a foaf:Organization ;\n"
        << "        foaf:name \"" << info.maker << "\"\n"
        << "    ] ;\n"
        << "    rdfs:comment \"Stereo cross-feed, version " << info.version
        << ": a gain for each input channel, then each channel shared between the two outputs by its own pan.\" ;\n"
        << "    lv2:minorVersion " << parts[1] << " ;\n"
        << "    lv2:microVersion " << parts[2] * 1000 + parts[3] << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    pg:mainInput <" << inputs << "> ;\n"
        << "    pg:mainOutput <" << outputs << "> ;\n"
        << "    lv2:port [\n";
    AudioPort(out, portInLeft, true, "in_left", "Left in", inputs, true);
    out << "    ] , [\n";
    AudioPort(out, portInRight, true, "in_right", "Right in", inputs, false);
    out << "    ] , [\n";
    AudioPort(out, portOutLeft, false, "out_left", "Left out", outputs, true);
    out << "    ] , [\n";
    AudioPort(out, portOutRight, false, "out_right", "Right out", outputs, false);
    for (DWORD param = 0; param < table->Described(); ++param) {
        out << "    ] , [\n";
        ControlPort(out, *table, param);
    }
    out << "    ] .\n";
    return out.str();
}

}  // namespace corvane
