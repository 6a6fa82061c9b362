// Parses arbitrary text as the host's automation file against the plug-in's own
// parameter list: no text may crash the parser, and every segment it accepts names a
// known parameter and has times inside the range the parser promises.
#include "plugin/CrossFeedFilter.h"
#include "host/AutomationFile.h"
#include "host/ParamCatalog.h"

#include <cstdint>
#include <string>

using namespace corvane;

namespace {

ParamCatalog catalog;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HRESULT result = S_OK;
    auto* filter = new CrossFeedFilter(nullptr, &result);
    filter->NonDelegatingAddRef();
    void* answer = nullptr;
    if (FAILED(result) || filter->QueryInterface(IID_IMediaParamInfo, &answer) != S_OK) __builtin_trap();
    auto* info = static_cast<IMediaParamInfo*>(answer);
    std::string error;
    if (ParamCatalog::Read(info, catalog, error) != S_OK) __builtin_trap();
    info->Release();
    filter->Release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const AutomationParse parse = ParseAutomation(std::string(reinterpret_cast<const char*>(data), size), catalog);
    if (!parse.ok) return 0;
    const double latest = largestAutomationTime * 10000000.0;
    for (const AutomationSegment& each : parse.segments) {
        bool known = false;
        for (const ParamDescription& param : catalog.Params()) known = known || param.index == each.param;
        if (!known) __builtin_trap();
        if (each.segment.rtStart < -latest || each.segment.rtStart > latest || each.segment.rtEnd < -latest ||
            each.segment.rtEnd > latest)
            __builtin_trap();
    }
    return 0;
}
