// The host's command line.
#pragma once

#include "host/AudioFile.h"

#include <string>
#include <vector>

namespace corvane {

struct HostOptions {
    bool help = false;
    bool list = false;
    bool demo = false;  // render the built-in test signal instead of an input file
    bool quiet = false;
    std::string input;
    std::string output;
    std::vector<std::string> settings;  // "LABEL=VALUE", in order
    std::string automationFile;
    std::string presetIn;
    std::string presetOut;
    std::string library;  // load from this library's entry points instead of by class id
    bool encodingGiven = false;
    SampleEncoding encoding = SampleEncoding::Float32;
    long blockFrames = 4096;
};

// Parses the arguments after the program name; false with a message in error.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error);
// The --help text, with the program's name.
std::string HostHelp(const std::string& program);

}  // namespace corvane
