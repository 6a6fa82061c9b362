// An IMemAllocator for tests: scripted results, the properties it was given, commit counts.
#pragma once

#include "platform/dshow.h"
#include "support/FakeMediaSample.h"

namespace corvane {

// Lives on the test's stack: AddRef and Release only count (from 0).
class FakeAllocator : public IMemAllocator {
public:
    FakeAllocator() = default;
    virtual ~FakeAllocator() = default;

    LONG References() const { return references; }

    // Scripted answers.
    HRESULT setPropertiesResult = S_OK;
    HRESULT commitResult = S_OK;
    HRESULT decommitResult = S_OK;
    HRESULT getBufferResult = S_OK;

    // What it was told; SetProperties grants exactly what was asked.
    ALLOCATOR_PROPERTIES properties = {0, 0, 0, 0};
    int setPropertiesCalls = 0;
    int commits = 0;
    int decommits = 0;
    // The one sample GetBuffer hands out.
    FakeMediaSample sample{64};

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT STDMETHODCALLTYPE Commit() override;
    HRESULT STDMETHODCALLTYPE Decommit() override;
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                                        DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* pBuffer) override;

private:
    LONG references = 0;
};

}  // namespace corvane
