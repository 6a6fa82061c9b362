// The generic output pin: allocator negotiation and delivery to the connected input pin.
#pragma once

#include "base/PinBase.h"

namespace corvane {

// A derived output pin provides CheckType and SizeBuffers (and may propose types
// through TypeAt or its own EnumMediaTypes).
class OutputPinBase : public PinBase {
public:
    OutputPinBase(const WCHAR* objectName, FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result,
                  const WCHAR* name);
    // Releases the allocator and the peer input.
    ~OutputPinBase() override;

    // Hook, control thread, lock held, called by CompletePeer: picks the allocator
    // for the connection into *allocator. Default: the peer's own allocator, sized by
    // SizeBuffers and notified; failing that, one made by CreateAllocator.
    virtual HRESULT ChooseAllocator(IMemInputPin* peerInput, IMemAllocator** allocator);
    // Required hook, control thread, lock held: sets the buffer properties on
    // allocator; request holds the downstream pin's wishes (alignment at least 1).
    virtual HRESULT SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // Hook, streaming thread, no lock: a sample from the allocator (waits for a free
    // buffer unless flags say otherwise); E_NOINTERFACE without an allocator.
    virtual HRESULT ObtainBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
    // Hook, streaming thread, no lock: passes sample to the peer input's Receive.
    virtual HRESULT DeliverSample(IMediaSample* sample);
    // Hook, control thread: makes the pin's own allocator. Default: the platform's memory allocator.
    virtual HRESULT CreateAllocator(IMemAllocator** allocator);
    // Hooks, streaming thread, no lock: pass end of stream, the flush and a new
    // segment to the connected pin; VFW_E_NOT_CONNECTED without one.
    virtual HRESULT PassEndOfStream();
    virtual HRESULT PassBeginFlush();
    virtual HRESULT PassEndFlush();
    virtual HRESULT PassNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // Commits (Activate) or decommits (Deactivate) the allocator; VFW_E_NO_ALLOCATOR without one.
    HRESULT Activate() override;
    HRESULT Deactivate() override;
    // PinBase's direction check, then the other pin's IMemInputPin is kept as the peer input.
    HRESULT CheckPeer(IPin* pin) override;
    // Decommits and gives up the allocator (a failed decommit keeps both and is
    // returned), then gives up the peer input.
    HRESULT BreakPeer() override;
    // ChooseAllocator for the peer input.
    HRESULT CompletePeer(IPin* pin) override;

    // An output pin receives no end of stream and no flush: E_UNEXPECTED.
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

    // IQualityControl: E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;

    // The connection's allocator and the connected pin's IMemInputPin (not counted for the caller), or null.
    IMemAllocator* Allocator() const { return allocator; }
    IMemInputPin* PeerInput() const { return peerInput; }

private:
    IMemAllocator* allocator;
    IMemInputPin* peerInput;
};

}  // namespace corvane
