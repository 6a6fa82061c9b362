// Creation of the platform's runtime objects and filter-mapper registration.
#include "base/RuntimeObjects.h"

namespace corvane {

namespace {

// A registration record may leave a class pointer null. The mapper then receives GUID_NULL in its
// place.
const CLSID& OrNull(const CLSID* id) { return id != nullptr ? *id : GUID_NULL; }

}  // namespace

HRESULT NewMemoryAllocator(IMemAllocator** allocator)
{
    if (allocator == nullptr) return E_POINTER;
    void* created = nullptr;
    const HRESULT hr =
        CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator, &created);
    *allocator = SUCCEEDED(hr) ? static_cast<IMemAllocator*>(created) : nullptr;
    return hr;
}

HRESULT CreateSeekingPassThrough(IUnknown* outer, BOOL renderer, IPin* pin, IUnknown** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    void* created = nullptr;
    // An aggregated object may only be asked for IUnknown at creation. That gives the inner,
    // non-delegating IUnknown, which is returned.
    HRESULT hr = CoCreateInstance(CLSID_SeekingPassThru, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &created);
    if (FAILED(hr)) return hr;
    auto* passThrough = static_cast<IUnknown*>(created);

    void* answer = nullptr;
    hr = passThrough->QueryInterface(IID_ISeekingPassThru, &answer);
    if (FAILED(hr)) {
        passThrough->Release();
        return hr;
    }
    auto* seeking = static_cast<ISeekingPassThru*>(answer);
    hr = seeking->Init(renderer, pin);
    // The ISeekingPassThru reference is needed only for Init and is dropped at once. The caller
    // keeps the creation reference.
    seeking->Release();
    if (FAILED(hr)) {
        passThrough->Release();
        return hr;
    }
    *object = passThrough;
    return S_OK;
}

HRESULT RegisterFilterWithMapper(const FilterRegistration* description, IFilterMapper* mapper, BOOL registering)
{
    // A null description means there is nothing to register.
    if (description == nullptr) return S_FALSE;
    if (mapper == nullptr || description->classId == nullptr) return E_POINTER;
    if (description->pinCount != 0 && description->pins == nullptr) return E_POINTER;
    const CLSID& filter = *description->classId;

    // Removing first also clears what an earlier registration of another shape left.
    HRESULT hr = mapper->UnregisterFilter(filter);
    // When only removing, hr stays the result of UnregisterFilter.
    if (registering) {
        hr = mapper->RegisterFilter(filter, description->name, description->merit);
        for (UINT p = 0; SUCCEEDED(hr) && p < description->pinCount; ++p) {
            const REGFILTERPINS& pin = description->pins[p];
            hr = mapper->RegisterPin(filter, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                                     OrNull(pin.clsConnectsToFilter), pin.strConnectsToPin);
            for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; ++t) {
                const REGPINTYPES& type = pin.lpMediaType[t];
                hr = mapper->RegisterPinType(filter, pin.strName, OrNull(type.clsMajorType), OrNull(type.clsMinorType));
            }
        }
    }
    // Removing a filter that was never registered answers "file not found", which counts as
    // success in both directions.
    return hr == FileNotFoundResult ? S_OK : hr;
}

}  // namespace corvane
