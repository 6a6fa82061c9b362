// An IMemAllocator for tests.
#include "support/FakeAllocator.h"

namespace corvane {

HRESULT STDMETHODCALLTYPE FakeAllocator::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // IUnknown and IMemAllocator both give the same pointer, and each successful query adds one
    // counted reference.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IMemAllocator)) return E_NOINTERFACE;
    *ppv = static_cast<IMemAllocator*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FakeAllocator::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE FakeAllocator::Release() { return static_cast<ULONG>(--references); }

// The call is counted before any check, so calls with null pointers or a scripted failure are also
// counted. A failure leaves `properties` unchanged. On success the request is granted as-is, and
// the scripted result is returned, which may be a success code other than S_OK.
HRESULT STDMETHODCALLTYPE FakeAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    ++setPropertiesCalls;
    if (pRequest == nullptr || pActual == nullptr) return E_POINTER;
    if (FAILED(setPropertiesResult)) return setPropertiesResult;
    properties = *pRequest;
    *pActual = properties;
    return setPropertiesResult;
}

HRESULT STDMETHODCALLTYPE FakeAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps)
{
    if (pProps == nullptr) return E_POINTER;
    *pProps = properties;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeAllocator::Commit()
{
    ++commits;
    return commitResult;
}

HRESULT STDMETHODCALLTYPE FakeAllocator::Decommit()
{
    ++decommits;
    return decommitResult;
}

// Every call hands out the same sample and adds a reference on it, so a test can check that the
// sample's count returns to zero. Times and flags are ignored.
HRESULT STDMETHODCALLTYPE FakeAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD)
{
    if (ppBuffer == nullptr) return E_POINTER;
    *ppBuffer = nullptr;
    if (FAILED(getBufferResult)) return getBufferResult;
    *ppBuffer = &sample;
    sample.AddRef();
    return getBufferResult;
}

// No reference is dropped here; the sample's count moves only through the sample's own Release.
HRESULT STDMETHODCALLTYPE FakeAllocator::ReleaseBuffer(IMediaSample*) { return S_OK; }

}  // namespace corvane
