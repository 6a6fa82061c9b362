// Presets: the plug-in's settings stream, saved to and loaded from a file through its
// IPersistStream, byte for byte.
#pragma once

#include "platform/stream.h"

#include <string>

// Control thread. Saves the settings to path (replacing it only on success); false with
// a message in error.
bool SavePreset(IPersistStream* persist, const std::string& path, std::string& error);
// Control thread. Loads the settings in path; false with a message in error when the file
// cannot be read, the plug-in refuses it or it holds more than the settings.
bool LoadPreset(IPersistStream* persist, const std::string& path, std::string& error);
