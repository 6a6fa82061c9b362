// Presets: the plug-in's settings stream, saved to and loaded from a file through its
// IPersistStream, byte for byte.
#pragma once

#include "host/ParamCatalog.h"
#include "platform/stream.h"

#include <string>

namespace corvane {

// Control thread. Saves the settings to path (replacing it only on success); false with
// a message in error.
bool SavePreset(IPersistStream* persist, const std::string& path, std::string& error);
// Control thread. The settings stream's bytes, to be written later with WriteWholeFile;
// false with a message in error.
bool CaptureSettings(IPersistStream* persist, std::string& bytes, std::string& error);
// Control thread. Loads the settings in path; false with a message in error when the file
// cannot be read, holds a value of one of the catalog's parameters that is not a finite
// number (named in the message; nothing is loaded then), the plug-in refuses it or it
// holds more than the settings.
bool LoadPreset(IPersistStream* persist, const std::string& path, const ParamCatalog& catalog, std::string& error);

}  // namespace corvane
