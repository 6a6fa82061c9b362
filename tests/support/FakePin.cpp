// A peer pin for tests of the pin classes.
#include "support/FakePin.h"

#include "support/FakeMediaTypeList.h"

namespace corvane {

FakePin::FakePin(PIN_DIRECTION direction) : direction(direction) {}

// IUnknown and IPin both resolve to the IPin base, so they compare equal; IMemInputPin is given
// only while answersMemInputPin is set, letting a test play a peer without it. Each success is
// counted.
HRESULT STDMETHODCALLTYPE FakePin::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IPin)) *ppv = static_cast<IPin*>(this);
    else if (answersMemInputPin && IsEqualGUID(riid, IID_IMemInputPin)) *ppv = static_cast<IMemInputPin*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// Counts from 0 and never deletes; a test reads References() to check that every reference taken
// was given back.
ULONG STDMETHODCALLTYPE FakePin::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE FakePin::Release() { return static_cast<ULONG>(--references); }

HRESULT STDMETHODCALLTYPE FakePin::Connect(IPin*, const AM_MEDIA_TYPE*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    // Recorded before the scripted result, so a refused connection still shows in calls; on
    // failure neither connector nor receivedType changes.
    calls.push_back("ReceiveConnection");
    if (FAILED(receiveConnectionResult)) return receiveConnectionResult;
    connector = pConnector;
    // A null type leaves receivedType as it was.
    if (pmt != nullptr) receivedType.Assign(*pmt);
    return receiveConnectionResult;
}

HRESULT STDMETHODCALLTYPE FakePin::Disconnect()
{
    calls.push_back("Disconnect");
    connector = nullptr;
    return disconnectResult;
}

// Writes connector even when it is null, so the out pointer is always set; only a connected pin
// adds a reference the caller must release.
HRESULT STDMETHODCALLTYPE FakePin::ConnectedTo(IPin** pPin)
{
    if (pPin == nullptr) return E_POINTER;
    *pPin = connector;
    if (connector == nullptr) return VFW_E_NOT_CONNECTED;
    connector->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePin::ConnectionMediaType(AM_MEDIA_TYPE*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakePin::QueryPinInfo(PIN_INFO*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakePin::QueryDirection(PIN_DIRECTION* pPinDir)
{
    if (pPinDir == nullptr) return E_POINTER;
    *pPinDir = direction;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePin::QueryId(LPWSTR*) { return E_NOTIMPL; }

// Accepts every type.
HRESULT STDMETHODCALLTYPE FakePin::QueryAccept(const AM_MEDIA_TYPE*) { return S_OK; }

// Each call makes a new list over a copy of proposals, holding one reference for the caller; later
// edits to proposals never reach a list already made.
HRESULT STDMETHODCALLTYPE FakePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = nullptr;
    if (!enumerates) return E_NOTIMPL;
    *ppEnum = new FakeMediaTypeList(proposals);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakePin::EndOfStream()
{
    calls.push_back("EndOfStream");
    return streamResult;
}

HRESULT STDMETHODCALLTYPE FakePin::BeginFlush()
{
    calls.push_back("BeginFlush");
    return streamResult;
}

HRESULT STDMETHODCALLTYPE FakePin::EndFlush()
{
    calls.push_back("EndFlush");
    return streamResult;
}

HRESULT STDMETHODCALLTYPE FakePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    calls.push_back("NewSegment");
    // Only the last segment is kept.
    segmentStart = tStart;
    segmentStop = tStop;
    segmentRate = dRate;
    return streamResult;
}

// The scripted failure wins over a missing allocator; with a succeeding result and no allocator
// set, the answer is VFW_E_NO_ALLOCATOR.
HRESULT STDMETHODCALLTYPE FakePin::GetAllocator(IMemAllocator** ppAllocator)
{
    calls.push_back("GetAllocator");
    if (ppAllocator == nullptr) return E_POINTER;
    *ppAllocator = nullptr;
    if (FAILED(getAllocatorResult)) return getAllocatorResult;
    if (allocator == nullptr) return VFW_E_NO_ALLOCATOR;
    *ppAllocator = allocator;
    allocator->AddRef();
    return getAllocatorResult;
}

HRESULT STDMETHODCALLTYPE FakePin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    calls.push_back("NotifyAllocator");
    // Checked before notifyAllocatorResult, so a test can refuse one allocator and accept the
    // next; a null allocator never matches, and nothing is recorded on refusal.
    if (pAllocator != nullptr && pAllocator == refusedAllocator) return E_FAIL;
    if (FAILED(notifyAllocatorResult)) return notifyAllocatorResult;
    notifiedAllocator = pAllocator;
    notifiedReadOnly = bReadOnly;
    return notifyAllocatorResult;
}

HRESULT STDMETHODCALLTYPE FakePin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps)
{
    if (pProps == nullptr) return E_POINTER;
    // Leaves the caller's properties untouched unless requirementsResult succeeds, which by
    // default it does not.
    if (SUCCEEDED(requirementsResult)) *pProps = requirements;
    return requirementsResult;
}

HRESULT STDMETHODCALLTYPE FakePin::Receive(IMediaSample* pSample)
{
    // Kept without a reference, so the list serves to compare identity and order of samples only.
    received.push_back(pSample);
    return receiveResult;
}

HRESULT STDMETHODCALLTYPE FakePin::ReceiveMultiple(IMediaSample**, LONG, LONG*) { return E_NOTIMPL; }

// By default says that Receive does not block.
HRESULT STDMETHODCALLTYPE FakePin::ReceiveCanBlock() { return receiveCanBlockResult; }

}  // namespace corvane
