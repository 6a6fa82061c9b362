// A growable in-memory stream: reads and writes at the current position.
#include "base/MemoryStream.h"

#include <cstring>

namespace corvane {

namespace {

// Settings streams are tiny; anything larger is refused rather than grown without end.
constexpr std::size_t largestStream = 1 << 20;

}  // namespace

// IUnknown, ISequentialStream and IStream all receive the same IStream pointer. AddRef here only
// counts and never affects lifetime.
HRESULT STDMETHODCALLTYPE MemoryStream::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, IID_ISequentialStream) && !SameGuid(riid, IID_IStream))
        return E_NOINTERFACE;
    *ppv = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr && cb > 0) return E_POINTER;
    // Seek may leave position past the end. In that case nothing is left to read and the read
    // returns zero bytes.
    const std::size_t left = position < bytes.size() ? bytes.size() - position : 0;
    const std::size_t count = cb < left ? cb : left;
    if (count > 0) std::memcpy(pv, bytes.data() + position, count);
    position += count;
    if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(count);
    // A short read answers S_FALSE. For example, with 10 bytes at position 6, a request for 8
    // copies 4, moves position to 10 and returns S_FALSE.
    return count == cb ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr && cb > 0) return E_POINTER;
    // The test subtracts from the cap rather than adding cb, so the sum cannot wrap. For example,
    // at 4 bytes below the cap, a write of 8 fails and nothing changes.
    if (position > largestStream || cb > largestStream - position) return STG_E_MEDIUMFULL;
    // Writing after a seek past the end grows the vector, and resize fills the gap with zero
    // bytes.
    if (position + cb > bytes.size()) bytes.resize(position + cb);
    if (cb > 0) std::memcpy(bytes.data() + position, pv, cb);
    position += cb;
    if (pcbWritten != nullptr) *pcbWritten = cb;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    LONGLONG base = 0;
    if (dwOrigin == STREAM_SEEK_CUR) base = static_cast<LONGLONG>(position);
    else if (dwOrigin == STREAM_SEEK_END) base = static_cast<LONGLONG>(bytes.size());
    else if (dwOrigin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    // A target past the end is allowed up to the cap. A negative target or one beyond the cap
    // fails and leaves position unchanged.
    const LONGLONG target = base + dlibMove.QuadPart;
    if (target < 0 || target > static_cast<LONGLONG>(largestStream)) return STG_E_INVALIDFUNCTION;
    position = static_cast<std::size_t>(target);
    if (plibNewPosition != nullptr) plibNewPosition->QuadPart = static_cast<ULONGLONG>(target);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::SetSize(ULARGE_INTEGER libNewSize)
{
    if (libNewSize.QuadPart > largestStream) return STG_E_MEDIUMFULL;
    // The position is not moved. After shrinking, it may lie past the end, where reads return
    // nothing and writes grow the vector again.
    bytes.resize(static_cast<std::size_t>(libNewSize.QuadPart));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

// The bytes live only in memory, so there is nothing to commit.
HRESULT STDMETHODCALLTYPE MemoryStream::Commit(DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStream::Revert() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE MemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Stat(STATSTG* pstatstg, DWORD)
{
    if (pstatstg == nullptr) return E_POINTER;
    // Zeroing leaves pwcsName null, so the caller has no name to free. The flags argument is not
    // consulted.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = bytes.size();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Clone(IStream** ppstm)
{
    // The out-pointer is cleared even though cloning is refused.
    if (ppstm != nullptr) *ppstm = nullptr;
    return E_NOTIMPL;
}

}  // namespace corvane
