// Creates the Corvane filter the ways a host does: by class id through COM, or from a
// library file through its exported entry points.
#pragma once

#include "platform/dshow.h"

#include <string>

namespace corvane {

class PluginLoader {
public:
    PluginLoader() = default;
    // Unloads a library loaded by CreateFromLibrary once it says it can go; every object
    // made from it must be released first.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Control thread, COM initialised. CoCreateInstance of the filter's class id, which
    // needs the library to be registered. On failure *filter is null and error says why.
    HRESULT CreateByClassId(IBaseFilter** filter, std::string& error);
    // Control thread. Loads the library at path, asks its DllGetClassObject for the
    // filter's class factory and creates the filter with it.
    HRESULT CreateFromLibrary(const std::string& path, IBaseFilter** filter, std::string& error);

private:
    void* library = nullptr;
};

// An HRESULT in words and hexadecimal, for messages: "the class is not registered, 0x80040154".
std::string HresultText(HRESULT hr);

}  // namespace corvane
