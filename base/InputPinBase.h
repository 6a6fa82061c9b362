// The generic input pin: IMemInputPin, its allocator, flushing state and streaming checks.
#pragma once

#include "base/PinBase.h"

#include <atomic>

namespace corvane {

// A derived input pin provides CheckType, CompletePeer, EndOfStream and Receive.
class InputPinBase : public PinBase, public IMemInputPin {
public:
    InputPinBase(const WCHAR* objectName, FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result,
                 const WCHAR* name);
    // Releases the allocator.
    ~InputPinBase() override;

    // Adds IMemInputPin to PinBase's answers.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Hook, streaming thread: may a sample be received now? VFW_E_WRONG_STATE while the
    // filter is stopped, S_FALSE while flushing, else S_OK.
    virtual HRESULT CheckStreamingState();

    // Clears the flushing state and decommits the allocator; VFW_E_NO_ALLOCATOR without one.
    HRESULT Deactivate() override;
    // Decommits and gives up the allocator; a failed decommit keeps it and is returned.
    HRESULT BreakPeer() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPin flushing, given for the derived pin to call after passing the flush on:
    // with the lock, enter (BeginFlush) or leave (EndFlush) the flushing state; S_OK.
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

    // IQualityControl: accepts any notice from a named sender and does nothing with it.
    HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;

    // IMemInputPin. GetAllocator and NotifyAllocator run on the control thread with
    // the lock held; ReceiveMultiple and ReceiveCanBlock run on the streaming thread
    // without it. Receive is the derived pin's.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

    bool IsFlushing() const { return flushing.load(); }
    // The allocator in use (not counted for the caller), or null.
    IMemAllocator* Allocator() const { return allocator; }

private:
    IMemAllocator* allocator;
    std::atomic<bool> flushing;
};

}  // namespace corvane
