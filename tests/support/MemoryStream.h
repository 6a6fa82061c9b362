// An IStream over a byte vector for tests, which can be told to fail or to come up
// short at a chosen byte.
#pragma once

#include "platform/stream.h"

#include <cstddef>
#include <utility>
#include <vector>

// Reads and writes share one position, as in any IStream; writing past the end
// grows the stream. Lives on the test's stack: AddRef and Release only count.
class MemoryStream : public IStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<BYTE> bytes) : bytes(std::move(bytes)) {}
    virtual ~MemoryStream() = default;

    // From now on a Read or Write that would touch byte `offset` or later moves
    // nothing and returns `failure`.
    void FailAt(std::size_t offset, HRESULT failure);
    // From now on a Read or Write moves bytes only up to `offset` and still returns
    // S_OK with the smaller count: the stream comes up short without saying so.
    void ShortAt(std::size_t offset);

    const std::vector<BYTE>& Bytes() const { return bytes; }
    std::size_t Position() const { return position; }
    void Rewind() { position = 0; }
    // Number of Read calls so far (whatever they moved).
    int ReadCalls() const { return readCalls; }
    LONG References() const { return references; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

private:
    enum class Limit { none, fail, cut };

    // How many of `wanted` bytes from the position may move; sets `hr`.
    std::size_t Allowed(std::size_t wanted, HRESULT* hr) const;

    std::vector<BYTE> bytes;
    std::size_t position = 0;
    Limit limit = Limit::none;
    std::size_t limitOffset = 0;
    HRESULT limitFailure = S_OK;
    int readCalls = 0;
    LONG references = 0;
};
