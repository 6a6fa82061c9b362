// An IEnumMediaTypes over a fixed list of types, as an upstream or downstream pin proposes them.
#pragma once

#include "base/MediaTypeRecord.h"
#include "platform/dshow.h"

#include <vector>

namespace corvane {

// Made on the heap with one reference; deletes itself on its last Release.
class FakeMediaTypeList final : public IEnumMediaTypes {
public:
    explicit FakeMediaTypeList(std::vector<MediaTypeRecord> types);
    FakeMediaTypeList(const FakeMediaTypeList&) = delete;
    FakeMediaTypeList& operator=(const FakeMediaTypeList&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG cMediaTypes) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** ppEnum) override;

private:
    virtual ~FakeMediaTypeList() = default;

    std::vector<MediaTypeRecord> types;
    std::size_t position = 0;
    LONG references = 1;
};

}  // namespace corvane
