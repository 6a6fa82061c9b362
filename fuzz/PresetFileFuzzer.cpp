// Loads arbitrary bytes as a preset file into a filter: no file may crash the loader,
// a preset it accepts leaves every parameter a finite number, and saves and loads back.
#include "automation/ParamAutomation.h"
#include "plugin/CrossFeedFilter.h"
#include "host/PresetFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace corvane;

namespace {

std::string TempPath(const char* what)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/corvane-preset-fuzz-" + std::to_string(getpid()) + "-" +
           what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string given = TempPath("given");
    static const std::string saved = TempPath("saved");
    std::FILE* file = std::fopen(given.c_str(), "wb");
    if (file == nullptr) __builtin_trap();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    HRESULT result = S_OK;
    auto* filter = new CrossFeedFilter(nullptr, &result);
    filter->NonDelegatingAddRef();
    void* answer = nullptr;
    if (FAILED(result) || filter->QueryInterface(IID_IPersistStream, &answer) != S_OK) __builtin_trap();
    auto* persist = static_cast<IPersistStream*>(answer);

    if (filter->QueryInterface(IID_IMediaParamInfo, &answer) != S_OK) __builtin_trap();
    auto* info = static_cast<IMediaParamInfo*>(answer);
    std::string error;
    ParamCatalog catalog;
    if (ParamCatalog::Read(info, catalog, error) != S_OK) __builtin_trap();

    if (LoadPreset(persist, given, catalog, error)) {
        // An accepted preset leaves every parameter the processor reads a finite number.
        for (const ParamDescription& param : catalog.Params())
            if (!std::isfinite(filter->ParamSource()->Envelope(param.index)->CurrentValue())) __builtin_trap();
        if (!SavePreset(persist, saved, error) || !LoadPreset(persist, saved, catalog, error)) __builtin_trap();
    }
    info->Release();
    persist->Release();
    filter->Release();
    std::remove(given.c_str());
    std::remove(saved.c_str());
    return 0;
}
