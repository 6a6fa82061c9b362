// A memory stream for tests, which can be told to fail or to come up short at a
// chosen byte.
#include "support/FaultyStream.h"

namespace corvane {

void FaultyStream::FailAt(std::size_t offset, HRESULT failure)
{
    limit = Limit::fail;
    limitOffset = offset;
    limitFailure = failure;
}

void FaultyStream::ShortAt(std::size_t offset)
{
    limit = Limit::cut;
    limitOffset = offset;
}

std::size_t FaultyStream::Allowed(std::size_t wanted, HRESULT* hr) const
{
    *hr = S_OK;
    if (limit == Limit::none || Position() + wanted <= limitOffset) return wanted;
    if (limit == Limit::fail) {
        *hr = limitFailure;
        return 0;
    }
    return Position() < limitOffset ? limitOffset - Position() : 0;
}

HRESULT STDMETHODCALLTYPE FaultyStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead != nullptr) *pcbRead = 0;
    HRESULT hr = S_OK;
    const std::size_t allowed = Allowed(cb, &hr);
    if (FAILED(hr)) return hr;
    hr = MemoryStream::Read(pv, static_cast<ULONG>(allowed), pcbRead);
    // A read that was cut does not say so.
    return SUCCEEDED(hr) && allowed < cb ? S_OK : hr;
}

HRESULT STDMETHODCALLTYPE FaultyStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten != nullptr) *pcbWritten = 0;
    HRESULT hr = S_OK;
    const std::size_t allowed = Allowed(cb, &hr);
    if (FAILED(hr)) return hr;
    return MemoryStream::Write(pv, static_cast<ULONG>(allowed), pcbWritten);
}

}  // namespace corvane
