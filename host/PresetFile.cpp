// Moves the settings stream between the plug-in and a preset file.
#include "host/PresetFile.h"

#include "base/MemoryStream.h"
#include "base/PersistStreamBase.h"
#include "effect/SettingsImage.h"
#include "host/PendingFile.h"
#include "host/PluginLoader.h"

#include <cmath>
#include <cstdint>

namespace corvane {

namespace {

// A settings stream is under a hundred bytes; a preset file far larger than that is not one.
constexpr std::size_t largestPreset = 64 * 1024;

// The pair of the preset that gives one of the catalog's parameters a value that is
// not a finite number, read as the plug-in reads it: a NaN or an infinity would reach
// every sample. A header or pairs the file does not hold whole are left to the
// plug-in to refuse.
bool FindNonFinite(const std::string& bytes, const ParamCatalog& catalog, std::string& found)
{
    MemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    HRESULT hr = S_OK;
    const int version = ReadTextInt(&stream, &hr);
    if (FAILED(hr)) return false;
    SettingsEntry refused{noSlotParam, 0.0f, false};
    ReadSettingsData(
        &stream, version, [](const SettingsEntry&) {}, &refused);
    const ParamDescription* param = refused.refused ? catalog.FindIndex(refused.param) : nullptr;
    if (param == nullptr) return false;
    const float value = refused.value;
    found = "it sets " + param->label + " to " +
            (std::isnan(value) ? "NaN"
             : value > 0       ? "+infinity"
                               : "-infinity") +
            ", not a finite number";
    return true;
}

}  // namespace

bool CaptureSettings(IPersistStream* persist, std::string& bytes, std::string& error)
{
    MemoryStream stream;
    const HRESULT hr = persist->Save(&stream, FALSE);
    if (FAILED(hr)) {
        error = "the plug-in could not save its settings (" + HresultText(hr) + ")";
        return false;
    }
    bytes.assign(stream.Bytes().begin(), stream.Bytes().end());
    return true;
}

bool SavePreset(IPersistStream* persist, const std::string& path, std::string& error)
{
    std::string bytes;
    return CaptureSettings(persist, bytes, error) && WriteWholeFile(path, bytes, error);
}

bool LoadPreset(IPersistStream* persist, const std::string& path, const ParamCatalog& catalog, std::string& error)
{
    std::string bytes;
    if (!ReadWholeFile(path, largestPreset, bytes, error)) {
        if (bytes.size() > largestPreset) error = path + ": not a Corvane preset (too large)";
        return false;
    }
    std::string nonFinite;
    if (FindNonFinite(bytes, catalog, nonFinite)) {
        error = path + ": not a Corvane preset (" + nonFinite + ")";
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

}  // namespace corvane
