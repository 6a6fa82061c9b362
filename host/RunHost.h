// One run of the host: loads the plug-in, applies presets, settings and automation,
// renders the input to the output and reports.
#pragma once

#include "host/HostOptions.h"

#include <cstdio>

namespace corvane {

// Control thread with COM initialised (the same thread streams). Writes the report and
// listings to out and messages to err; the process exit code (0 success, 1 failure,
// 2 a bad command line).
int RunHost(const std::string& program, const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace corvane
