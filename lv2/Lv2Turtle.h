// The Turtle description of the LV2 bundle, written from the parameter table.
#pragma once

#include "effect/ParamTable.h"

#include <string>

namespace corvane {

// What the build knows about the plug-in beyond the table: its URI, the product's
// version ("1.0.0.1") and maker, and the file name of its shared object.
struct Lv2TurtleInfo {
    std::string uri;
    std::string version;
    std::string maker;
    std::string binary;
};

class Lv2Turtle {
public:
    // One control port for each parameter of `params`, which must outlive the writer.
    explicit Lv2Turtle(Lv2TurtleInfo info, const ParamTable& params = ParamTable::Product());

    // False with a message when the version is not a dotted quad of numbers or a
    // text (the build's, or a parameter's label or description) is not fit for
    // Turtle (empty, or holding a quote, a backslash, an angle bracket or a control
    // character).
    bool Check(std::string& error) const;

    // manifest.ttl: the plug-in, its binary and where its description is.
    std::string Manifest() const;
    // The plug-in's description: name, maker, version, and its ports.
    std::string Description() const;
    // The description's file name inside the bundle.
    static const char* DescriptionFile();

private:
    Lv2TurtleInfo info;
    const ParamTable* table;
};

}  // namespace corvane
