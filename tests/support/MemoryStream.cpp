// An IStream over a byte vector for tests, which can be told to fail or to come up
// short at a chosen byte.
#include "support/MemoryStream.h"

#include <algorithm>
#include <cstring>

// Replaces any limit set before, a ShortAt one included: the stream holds one limit at a time, and
// nothing here clears it.
void MemoryStream::FailAt(std::size_t offset, HRESULT failure)
{
    limit = Limit::fail;
    limitOffset = offset;
    limitFailure = failure;
}

void MemoryStream::ShortAt(std::size_t offset)
{
    limit = Limit::cut;
    limitOffset = offset;
}

// The limit bites only when the move would reach `limitOffset`: with the limit at 10 and the
// position at 8, a move of 2 passes whole, while a move of 4 fails outright under FailAt or is cut
// to 2 under ShortAt.
std::size_t MemoryStream::Allowed(std::size_t wanted, HRESULT* hr) const
{
    *hr = S_OK;
    if (limit == Limit::none || position + wanted <= limitOffset) return wanted;
    if (limit == Limit::fail) {
        *hr = limitFailure;
        return 0;
    }
    // A position already at or past the limit, as after a Seek, moves 0 bytes and still reports
    // S_OK.
    return position < limitOffset ? limitOffset - position : 0;
}

HRESULT STDMETHODCALLTYPE MemoryStream::QueryInterface(REFIID riid, void** ppv)
{
    // All three interfaces answer with the same pointer, since IStream derives from
    // ISequentialStream and that from IUnknown.
    if (ppv == nullptr) return E_POINTER;
    if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_ISequentialStream) || SameGuid(riid, IID_IStream)) {
        *ppv = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// Counts only; the object is never deleted here, so a test can read References() to see that every
// AddRef was matched.
ULONG STDMETHODCALLTYPE MemoryStream::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE MemoryStream::Release() { return static_cast<ULONG>(--references); }

HRESULT STDMETHODCALLTYPE MemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    // Counted before any check, so a call that fails with E_POINTER or a FailAt code still counts.
    ++readCalls;
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    std::size_t n = Allowed(cb, &hr);
    if (FAILED(hr)) return hr;
    // Stops at the end of the data: past the end nothing moves and S_OK still returns, with a zero
    // count.
    n = std::min(n, position < bytes.size() ? bytes.size() - position : 0);
    if (n != 0) std::memcpy(pv, bytes.data() + position, n);
    position += n;
    if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(n);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    const std::size_t n = Allowed(cb, &hr);
    if (FAILED(hr)) return hr;
    // Writing at a position past the end, after a Seek, grows the vector, and the bytes in between
    // are zero.
    if (position + n > bytes.size()) bytes.resize(position + n);
    if (n != 0) std::memcpy(bytes.data() + position, pv, n);
    position += n;
    if (pcbWritten != nullptr) *pcbWritten = static_cast<ULONG>(n);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position); break;
    case STREAM_SEEK_END: base = static_cast<LONGLONG>(bytes.size()); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + move.QuadPart;
    // Only a negative target is refused; a position past the end is kept.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position = static_cast<std::size_t>(target);
    if (newPosition != nullptr) newPosition->QuadPart = static_cast<ULONGLONG>(target);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::SetSize(ULARGE_INTEGER newSize)
{
    // The position is left as it is, so after a shrink it may lie past the end.
    bytes.resize(static_cast<std::size_t>(newSize.QuadPart));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Commit(DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStream::Revert() { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Stat(STATSTG* stat, DWORD)
{
    if (stat == nullptr) return E_POINTER;
    // Zeroing leaves pwcsName null whatever the flags ask, so a caller has no name to free.
    std::memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes.size();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Clone(IStream** clone)
{
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
}
