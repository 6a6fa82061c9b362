// IEnumMediaTypes over a pin's own proposed types (PinBase::TypeAt).
#pragma once

#include "platform/dshow.h"

namespace corvane {

class PinBase;

// A plain COM object (not counted among the module's live objects; the pin it holds,
// that is its filter, is). Created with one reference; counts the pin through its IPin.
// Takes no lock; its reference count is interlocked.
class MediaTypeEnumerator final : public IEnumMediaTypes {
public:
    explicit MediaTypeEnumerator(PinBase* pin);
    MediaTypeEnumerator(const MediaTypeEnumerator&) = delete;
    MediaTypeEnumerator& operator=(const MediaTypeEnumerator&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Each record handed out is task memory; the caller frees it with DeleteTaskMediaType.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** enumerator) override;

private:
    MediaTypeEnumerator(PinBase* pin, LONG position, LONG version);
    virtual ~MediaTypeEnumerator();

    bool OutOfStep() const;

    LONG position;
    PinBase* pin;
    LONG version;
    LONG volatile referenceCount;
};

}  // namespace corvane
