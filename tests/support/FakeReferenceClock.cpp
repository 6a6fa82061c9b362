// A reference clock for tests.
#include "support/FakeReferenceClock.h"

namespace corvane {

// IUnknown and IReferenceClock resolve to the same pointer; each success is counted.
HRESULT STDMETHODCALLTYPE FakeReferenceClock::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IReferenceClock)) return E_NOINTERFACE;
    *ppv = static_cast<IReferenceClock*>(this);
    AddRef();
    return S_OK;
}

// Counts from 0 and never deletes.
ULONG STDMETHODCALLTYPE FakeReferenceClock::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE FakeReferenceClock::Release() { return static_cast<ULONG>(--references); }

HRESULT STDMETHODCALLTYPE FakeReferenceClock::GetTime(REFERENCE_TIME* pTime)
{
    if (pTime == nullptr) return E_POINTER;
    // On a scripted failure the caller's time is left as it was.
    if (SUCCEEDED(getTimeResult)) *pTime = time;
    return getTimeResult;
}

// None of the advise methods is supported, so code that waits on this clock sees E_NOTIMPL.
HRESULT STDMETHODCALLTYPE FakeReferenceClock::AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeReferenceClock::AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeReferenceClock::Unadvise(DWORD_PTR) { return E_NOTIMPL; }

}  // namespace corvane
