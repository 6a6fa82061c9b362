// Moves the settings stream between the plug-in and a preset file.
#include "host/PresetFile.h"

#include "base/MemoryStream.h"
#include "effect/SettingsImage.h"
#include "host/PendingFile.h"
#include "host/PluginLoader.h"

#include <cmath>
#include <cstdint>

namespace corvane {

namespace {

// A settings stream is 92 bytes; a preset file far larger than that is not one.
constexpr std::size_t largestPreset = 64 * 1024;
// The stream's 24-byte text header, before the settings data.
constexpr std::size_t headerBytes = 24;

// The first pair of the preset that gives one of the catalog's parameters a value
// that is not a finite number: a NaN or an infinity would reach every sample.
// Pairs the file does not hold whole are left to the plug-in to refuse.
bool FindNonFinite(const std::string& bytes, const ParamCatalog& catalog, std::string& found)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < headerBytes + SettingsImage::countBytes) return false;
    const std::uint32_t count = SettingsImage::ReadCount(data + headerBytes);
    std::size_t at = headerBytes + SettingsImage::countBytes;
    for (std::uint32_t i = 0; i < count && at + SettingsImage::pairBytes <= bytes.size();
         ++i, at += SettingsImage::pairBytes) {
        const SettingsPair pair = SettingsImage::ReadPair(data + at);
        const ParamDescription* param = catalog.FindIndex(pair.slot);
        const float value = pair.value;
        if (param != nullptr && !std::isfinite(value)) {
            found = "it sets " + param->label + " to " +
                    (std::isnan(value) ? "NaN"
                     : value > 0       ? "+infinity"
                                       : "-infinity") +
                    ", not a finite number";
            return true;
        }
    }
    return false;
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
