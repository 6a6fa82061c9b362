// A memory stream for tests, which can be told to fail or to come up short at a
// chosen byte.
#pragma once

#include "base/MemoryStream.h"

#include <cstddef>

namespace corvane {

// Everything but the faults is the plain memory stream's.
class FaultyStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;

    // From now on a Read or Write that would touch byte `offset` or later moves
    // nothing and returns `failure`.
    void FailAt(std::size_t offset, HRESULT failure);
    // From now on a Read or Write moves bytes only up to `offset` and still returns
    // S_OK with the smaller count: the stream comes up short without saying so.
    void ShortAt(std::size_t offset);

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

private:
    enum class Limit { none, fail, cut };

    // How many of `wanted` bytes from the position may move; sets `hr`.
    std::size_t Allowed(std::size_t wanted, HRESULT* hr) const;

    Limit limit = Limit::none;
    std::size_t limitOffset = 0;
    HRESULT limitFailure = S_OK;
};

}  // namespace corvane
