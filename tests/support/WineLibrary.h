// This build's Brivo.dll as the Windows tests load it under Wine: its Windows path
// and its registration entry points.
#pragma once

#if defined(_WIN32)
#include "platform/com.h"

#include <string>

namespace corvane {

// The Windows path of a file named by its path on the build machine: Wine's drive
// Z: is the root of that file system.
std::string WinePathOf(const char* buildPath);

// Loads the library at `path`, calls its entry point `name` (DllRegisterServer or
// DllUnregisterServer) and unloads it again; the entry point's result, or the
// failure to load the library or find the entry point.
HRESULT CallRegistrationEntry(const std::string& path, const char* name);

}  // namespace corvane
#endif
