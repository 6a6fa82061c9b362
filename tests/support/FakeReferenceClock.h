// A reference clock for tests: a settable time and GetTime result.
#pragma once

#include "platform/dshow.h"

namespace corvane {

// Lives on the test's stack: AddRef and Release only count (from 0).
class FakeReferenceClock : public IReferenceClock {
public:
    FakeReferenceClock() = default;
    virtual ~FakeReferenceClock() = default;

    LONG References() const { return references; }

    REFERENCE_TIME time = 0;
    HRESULT getTimeResult = S_OK;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTime) override;
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                                         DWORD_PTR* pdwAdviseCookie) override;
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                             DWORD_PTR* pdwAdviseCookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR dwAdviseCookie) override;

private:
    LONG references = 0;
};

}  // namespace corvane
