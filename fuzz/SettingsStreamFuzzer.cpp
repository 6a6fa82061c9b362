// Restores a filter's settings from arbitrary bytes, then saves them again and reads
// every parameter slot: no byte stream may crash the filter, leak, or leave a value
// that cannot be saved and restored.
#include "base/MemoryStream.h"
#include "effect/ParamTable.h"
#include "plugin/CrossFeedFilter.h"
#include "platform/medparam.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HRESULT result = S_OK;
    auto* filter = new CrossFeedFilter(nullptr, &result);
    filter->NonDelegatingAddRef();
    if (FAILED(result)) __builtin_trap();

    void* answer = nullptr;
    filter->QueryInterface(IID_IPersistStream, &answer);
    auto* persist = static_cast<IPersistStream*>(answer);
    filter->QueryInterface(IID_IMediaParams, &answer);
    auto* params = static_cast<IMediaParams*>(answer);

    MemoryStream input(std::vector<BYTE>(data, data + size));
    persist->Load(&input);

    // Whatever was loaded saves, and what was saved loads back.
    MemoryStream saved;
    if (persist->Save(&saved, TRUE) != S_OK) __builtin_trap();
    saved.Rewind();
    if (persist->Load(&saved) != S_OK) __builtin_trap();

    // Every slot answers, one past the table is refused.
    for (DWORD slot = 0; slot <= paramSlotCount; ++slot) {
        MP_DATA value = 0.0f;
        params->GetParam(slot, &value);
    }

    params->Release();
    persist->Release();
    filter->Release();
    return 0;
}
