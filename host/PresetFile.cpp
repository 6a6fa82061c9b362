// Moves the settings stream between the plug-in and a preset file.
#include "host/PresetFile.h"

#include "host/MemoryStream.h"
#include "host/PendingFile.h"
#include "host/PluginLoader.h"

namespace {

// A settings stream is 92 bytes; a preset file far larger than that is not one.
constexpr std::size_t largestPreset = 64 * 1024;

} // namespace

bool SavePreset(IPersistStream* persist, const std::string& path, std::string& error)
{
    MemoryStream stream;
    const HRESULT hr = persist->Save(&stream, FALSE);
    if (FAILED(hr)) {
        error = "the plug-in could not save its settings (" + HresultText(hr) + ")";
        return false;
    }
    const std::vector<unsigned char>& bytes = stream.Bytes();
    return WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), error);
}

bool LoadPreset(IPersistStream* persist, const std::string& path, std::string& error)
{
    std::string bytes;
    if (!ReadWholeFile(path, largestPreset, bytes, error)) {
        if (bytes.size() > largestPreset) error = path + ": not a Corvane preset (too large)";
        return false;
    }
    MemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const HRESULT hr = persist->Load(&stream);
    if (FAILED(hr)) {
        error = path + ": not a Corvane preset (the plug-in refused it: " + HresultText(hr) + ")";
        return false;
    }
    if (stream.Position() != bytes.size()) {
        error = path + ": not a Corvane preset (" + std::to_string(bytes.size() - stream.Position()) +
                " bytes after the settings)";
        return false;
    }
    return true;
}
