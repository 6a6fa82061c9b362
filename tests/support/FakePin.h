// A peer pin for tests of the pin classes: IPin and IMemInputPin with scripted answers
// and a record of the calls it received.
#pragma once

#include "base/MediaTypeRecord.h"
#include "platform/dshow.h"

#include <string>
#include <vector>

namespace corvane {

// Lives on the test's stack: AddRef and Release only count (from 0), so a test can
// check that every reference taken was given back. It keeps no references itself.
class FakePin : public IPin, public IMemInputPin {
public:
    explicit FakePin(PIN_DIRECTION direction);
    virtual ~FakePin() = default;

    LONG References() const { return references; }

    // Scripted answers.
    PIN_DIRECTION direction;
    bool answersMemInputPin = true;
    HRESULT receiveConnectionResult = S_OK;
    HRESULT disconnectResult = S_OK;
    // The types EnumMediaTypes proposes, in order; with enumerates false it fails with E_NOTIMPL.
    std::vector<MediaTypeRecord> proposals;
    bool enumerates = true;
    // GetAllocator hands out this allocator (counted) when set and getAllocatorResult succeeds.
    IMemAllocator* allocator = nullptr;
    HRESULT getAllocatorResult = S_OK;
    // GetAllocatorRequirements writes these when requirementsResult succeeds.
    ALLOCATOR_PROPERTIES requirements = {0, 0, 0, 0};
    HRESULT requirementsResult = E_NOTIMPL;
    HRESULT notifyAllocatorResult = S_OK;
    // NotifyAllocator refuses this one allocator with E_FAIL, whatever notifyAllocatorResult says.
    IMemAllocator* refusedAllocator = nullptr;
    HRESULT receiveResult = S_OK;
    HRESULT receiveCanBlockResult = S_FALSE;
    // What EndOfStream, BeginFlush, EndFlush and NewSegment answer.
    HRESULT streamResult = S_OK;

    // What it was told.
    std::vector<std::string> calls;
    IPin* connector = nullptr;
    MediaTypeRecord receivedType;
    IMemAllocator* notifiedAllocator = nullptr;
    BOOL notifiedReadOnly = TRUE;
    std::vector<IMediaSample*> received;
    REFERENCE_TIME segmentStart = 0;
    REFERENCE_TIME segmentStop = 0;
    double segmentRate = 0.0;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pPin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* pInfo) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* pPinDir) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* Id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

private:
    LONG references = 0;
};

}  // namespace corvane
