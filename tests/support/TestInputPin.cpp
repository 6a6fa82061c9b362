// A concrete input pin for tests.
#include "support/TestInputPin.h"

#include <algorithm>

namespace corvane {

// The pin is named "Input", and it borrows the log from its filter without owning it.
TestInputPin::TestInputPin(FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result, CallLog* log)
    : InputPinBase(nullptr, filter, lock, result, PLATFORM_WIDE("Input")), log(log)
{
}

LONG TestInputPin::TypeVersion() { return typeVersion; }

HRESULT TestInputPin::Activate()
{
    log->push_back("Input.Activate");
    // Each lifecycle hook logs its call before anything else, so a test can check the call order
    // even when a scripted result replaces the base behaviour.
    return activateResult ? *activateResult : InputPinBase::Activate();
}

HRESULT TestInputPin::Deactivate()
{
    log->push_back("Input.Deactivate");
    return deactivateResult ? *deactivateResult : InputPinBase::Deactivate();
}

HRESULT TestInputPin::RunFrom(REFERENCE_TIME start)
{
    // The start time is part of the entry, e.g. "Input.RunFrom 0".
    log->push_back("Input.RunFrom " + std::to_string(start));
    return runResult ? *runResult : InputPinBase::RunFrom(start);
}

HRESULT TestInputPin::CheckType(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    // The number is read only after the null check. With accepted set to {3, 5}, a type numbered 4
    // gets refusal (S_FALSE by default), while an empty list accepts every type.
    const DWORD number = SubtypeNumber(*type);
    log->push_back("Input.CheckType " + std::to_string(number));
    if (accepted.empty() || std::find(accepted.begin(), accepted.end(), number) != accepted.end()) return S_OK;
    return refusal;
}

HRESULT TestInputPin::CompletePeer(IPin* /*pin*/)
{
    // The peer is ignored; the hook only logs and answers completeResult.
    log->push_back("Input.CompletePeer");
    return completeResult;
}

HRESULT TestInputPin::TypeAt(int position, MediaTypeRecord* type)
{
    if (proposals.empty()) return InputPinBase::TypeAt(position, type);
    // A negative position or one past the end answers VFW_S_NO_MORE_ITEMS: with two proposals,
    // position 2 ends the list.
    if (position < 0 || static_cast<std::size_t>(position) >= proposals.size()) return VFW_S_NO_MORE_ITEMS;
    type->Assign(proposals[static_cast<std::size_t>(position)]);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TestInputPin::EndOfStream()
{
    log->push_back("Input.EndOfStream");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TestInputPin::Receive(IMediaSample* sample)
{
    // The pointer is kept without an AddRef here, so after Receive returns it is good only for
    // identity checks.
    received.push_back(sample);
    return receiveResult;
}

}  // namespace corvane
