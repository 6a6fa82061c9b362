// corvane-lv2-turtle: writes manifest.ttl and the plug-in's description into the
// LV2 bundle folder at build time, from the parameter table and the build's facts.
//
//   corvane-lv2-turtle BUNDLE_DIR URI VERSION MAKER BINARY
#include "lv2/Lv2Turtle.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "corvane-lv2-turtle: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: corvane-lv2-turtle BUNDLE_DIR URI VERSION MAKER BINARY\n");
        return 2;
    }
    const std::string bundle = argv[1];
    const corvane::Lv2Turtle turtle({argv[2], argv[3], argv[4], argv[5]});
    std::string error;
    if (!turtle.Check(error)) {
        std::fprintf(stderr, "corvane-lv2-turtle: %s\n", error.c_str());
        return 1;
    }
    return WriteFile(bundle + "/manifest.ttl", turtle.Manifest()) &&
                   WriteFile(bundle + "/" + corvane::Lv2Turtle::DescriptionFile(), turtle.Description())
               ? 0
               : 1;
}
