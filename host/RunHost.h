// One run of the host: loads the plug-in, applies presets, settings and automation,
// renders the input to the output and reports.
#pragma once

#include "host/HostOptions.h"

#include <cstdio>

namespace corvane {

// The host's exit codes.
enum HostExitCode {
    exitSuccess = 0,
    exitFailure = 1,
    exitUsage = 2,           // a bad command line
    exitRegistryLocked = 3,  // another program kept the registry locked past the longest wait
};

// Control thread with COM initialised (the same thread streams). Writes the report and
// listings to out (to err when the audio goes to out) and messages to err; returns the
// process exit code.
int RunHost(const std::string& program, const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace corvane
