// A concrete output pin for tests.
#include "support/TestOutputPin.h"

#include <algorithm>

namespace corvane {

// The pin is named "Output", and it borrows the log from its filter without owning it.
TestOutputPin::TestOutputPin(FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result, CallLog* log)
    : OutputPinBase(nullptr, filter, lock, result, PLATFORM_WIDE("Output")), log(log)
{
}

LONG TestOutputPin::TypeVersion() { return typeVersion; }

HRESULT TestOutputPin::Activate()
{
    log->push_back("Output.Activate");
    // Each lifecycle hook logs its call before anything else, so the order shows up even when a
    // scripted result replaces the base behaviour.
    return activateResult ? *activateResult : OutputPinBase::Activate();
}

HRESULT TestOutputPin::Deactivate()
{
    log->push_back("Output.Deactivate");
    return deactivateResult ? *deactivateResult : OutputPinBase::Deactivate();
}

HRESULT TestOutputPin::RunFrom(REFERENCE_TIME start)
{
    log->push_back("Output.RunFrom " + std::to_string(start));
    return runResult ? *runResult : OutputPinBase::RunFrom(start);
}

HRESULT TestOutputPin::CheckType(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    // With accepted set to {3, 5}, a type numbered 4 gets refusal, while an empty list accepts
    // every type.
    const DWORD number = SubtypeNumber(*type);
    log->push_back("Output.CheckType " + std::to_string(number));
    if (accepted.empty() || std::find(accepted.begin(), accepted.end(), number) != accepted.end()) return S_OK;
    return refusal;
}

HRESULT TestOutputPin::TypeAt(int position, MediaTypeRecord* type)
{
    if (proposals.empty()) return OutputPinBase::TypeAt(position, type);
    // A negative position or one past the end answers VFW_S_NO_MORE_ITEMS, which ends the list.
    if (position < 0 || static_cast<std::size_t>(position) >= proposals.size()) return VFW_S_NO_MORE_ITEMS;
    type->Assign(proposals[static_cast<std::size_t>(position)]);
    return S_OK;
}

HRESULT TestOutputPin::SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    log->push_back("Output.SizeBuffers");
    // The request is logged and recorded before any scripted failure, so a test sees what it was
    // asked even when the call fails.
    sizeRequests.push_back(*request);
    if (sizeBuffersResult) return *sizeBuffersResult;
    // sizeRequest overrides the caller's numbers; for example, four buffers of 4410 stereo float
    // frames need 4410 * 8 = 35280 bytes each.
    ALLOCATOR_PROPERTIES wanted = sizeRequest ? *sizeRequest : *request;
    ALLOCATOR_PROPERTIES actual = {0, 0, 0, 0};
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    // Only on success is the request overwritten with what the allocator actually granted; on
    // failure the caller's values stay as they were.
    if (SUCCEEDED(hr)) *request = actual;
    return hr;
}

HRESULT TestOutputPin::CreateAllocator(IMemAllocator** allocator)
{
    log->push_back("Output.CreateAllocator");
    if (createAllocatorResult) {
        *allocator = nullptr;
        return *createAllocatorResult;
    }
    if (ownAllocator == nullptr) return OutputPinBase::CreateAllocator(allocator);
    *allocator = ownAllocator;
    // The caller receives a reference of its own, while ownAllocator keeps the reference the test
    // holds.
    ownAllocator->AddRef();
    return S_OK;
}

}  // namespace corvane
