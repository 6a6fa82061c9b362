// The native standard memory allocator.
#include "posix/MemAllocator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace {

// Zero and negatives fail the first test; 8 passes because 8 & 7 is 0, while 12 fails because 12 &
// 11 is 8.
bool IsPowerOfTwo(LONG value) { return value > 0 && (value & (value - 1)) == 0; }

// value rounded up to a multiple of alignment (a power of two).
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment)
{
    // Adds alignment minus one, then clears the low bits: value 10 with alignment 8 gives 17 & ~7
    // = 16, and 16 stays 16.
    return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace

HRESULT MemAllocator::Create(IUnknown* outer, REFIID iid, void** out)
{
    return AggregatableObject::Create<MemAllocator>(outer, iid, out);
}

MemAllocator::MemAllocator(IUnknown* outer) : AggregatableObject(outer) {}

// Clearing the samples deletes every MediaSample before the block their data points into is
// released.
MemAllocator::~MemAllocator() { FreeBuffers(); }

void* MemAllocator::FindInterface(REFIID iid)
{
    if (IsEqualGUID(iid, IID_IMemAllocator)) return static_cast<IMemAllocator*>(this);
    return nullptr;
}

HRESULT STDMETHODCALLTYPE MemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    if (pRequest == nullptr || pActual == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    // The layout is fixed while committed, and also while samples of a decommitted pool are still
    // out, because they point into the old block.
    if (committed) return VFW_E_ALREADY_COMMITTED;
    if (!samples.empty()) return VFW_E_BUFFERS_OUTSTANDING;
    if (!IsPowerOfTwo(pRequest->cbAlign)) return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0) return E_INVALIDARG;

    const std::uint64_t alignment = static_cast<std::uint64_t>(pRequest->cbAlign);
    const std::uint64_t prefix = static_cast<std::uint64_t>(pRequest->cbPrefix);
    // Computed in 64 bits so the sum of two LONGs cannot overflow: cbBuffer 100, prefix 4 and
    // alignment 16 give 104 rounded up to 112, so the actual cbBuffer is 108.
    const std::uint64_t whole = RoundUp(static_cast<std::uint64_t>(pRequest->cbBuffer) + prefix, alignment);
    if (whole - prefix > static_cast<std::uint64_t>(std::numeric_limits<LONG>::max())) return E_INVALIDARG;

    properties = *pRequest;
    properties.cbBuffer = static_cast<LONG>(whole - prefix);
    *pActual = properties;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps)
{
    if (pProps == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    *pProps = properties;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemAllocator::Commit()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Committing twice is a no-op.
    if (committed) return S_OK;
    if (samples.empty()) {
        HRESULT hr = AllocateBuffers();
        if (FAILED(hr)) return hr;
    }
    // Otherwise a decommit is still waiting for samples: the pool is simply kept.
    committed = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemAllocator::Decommit()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!committed) return S_OK;
        committed = false;
        // With samples still out the pool is kept, and the last ReleaseBuffer frees it.
        if (freeSamples.size() == samples.size()) FreeBuffers();
    }
    // Wakes every GetBuffer waiter; each then sees committed false and returns
    // VFW_E_NOT_COMMITTED.
    bufferFreed.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*,
                                                  DWORD dwFlags)
{
    if (ppBuffer == nullptr) return E_POINTER;
    *ppBuffer = nullptr;
    std::unique_lock<std::mutex> lock(mutex);
    // The state is checked again after every wake, so a spurious wake or a decommit during the
    // wait is handled.
    for (;;) {
        if (!committed) return VFW_E_NOT_COMMITTED;
        if (!freeSamples.empty()) break;
        if ((dwFlags & AM_GBF_NOWAIT) != 0) return VFW_E_TIMEOUT;
        bufferFreed.wait(lock);
    }
    MediaSample* sample = freeSamples.back();
    freeSamples.pop_back();
    // Marks the sample as out, which ReleaseBuffer requires before it takes the sample back.
    sample->inPool = false;
    sample->AddRef();
    // Keeps the pool alive while the sample is out; ReleaseBuffer drops this reference.
    Owner()->AddRef();
    *ppBuffer = sample;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemAllocator::ReleaseBuffer(IMediaSample* pBuffer)
{
    if (pBuffer == nullptr) return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = std::find_if(samples.begin(), samples.end(),
                                  [pBuffer](const auto& sample) { return sample.get() == pBuffer; });
        // Only a sample of this pool that is out and no longer referenced may come
        // back; anything else would hand one buffer to two holders.
        if (found == samples.end() || (*found)->inPool || (*found)->References() != 0) return E_INVALIDARG;
        MediaSample* sample = found->get();
        sample->Reset();
        sample->inPool = true;
        freeSamples.push_back(sample);
        // The last sample returned after a decommit frees the whole pool.
        if (!committed && freeSamples.size() == samples.size()) FreeBuffers();
    }
    // Notified after the lock is released, waking one waiter for the one buffer returned.
    bufferFreed.notify_one();
    // Drops the reference the sample held while it was out; may delete this allocator.
    Owner()->Release();
    return S_OK;
}

HRESULT MemAllocator::AllocateBuffers()
{
    // Also fails until SetProperties has stored a non-zero count and size.
    if (properties.cBuffers <= 0 || properties.cbBuffer <= 0) return VFW_E_SIZENOTSET;

    // Each buffer starts on the alignment with its prefix right before it.
    const std::uint64_t alignment = static_cast<std::uint64_t>(properties.cbAlign);
    const std::uint64_t dataOffset = RoundUp(static_cast<std::uint64_t>(properties.cbPrefix), alignment);
    // With prefix 4, cbBuffer 108 and alignment 16, dataOffset is 16 and stride is 128, so buffer
    // i's data starts at i*128+16, with its prefix in the four bytes before it.
    const std::uint64_t stride = RoundUp(dataOffset + static_cast<std::uint64_t>(properties.cbBuffer), alignment);
    const std::uint64_t count = static_cast<std::uint64_t>(properties.cBuffers);
    // count is positive here, so the division is defined; the check keeps stride times count
    // within size_t.
    if (stride > std::numeric_limits<std::size_t>::max() / count) return E_OUTOFMEMORY;

    const std::size_t blockAlignment =
        std::max<std::size_t>(static_cast<std::size_t>(alignment), alignof(std::max_align_t));
    void* block =
        ::operator new(static_cast<std::size_t>(stride * count), std::align_val_t(blockAlignment), std::nothrow);
    if (block == nullptr) return E_OUTOFMEMORY;
    memory = block;
    // Kept because the aligned operator delete must be given the same alignment the block was
    // allocated with.
    memoryAlignment = blockAlignment;

    try {
        samples.reserve(static_cast<std::size_t>(count));
        freeSamples.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            BYTE* data = static_cast<BYTE*>(block) + i * stride + dataOffset;
            samples.push_back(std::make_unique<MediaSample>(*this, data, properties.cbBuffer));
            freeSamples.push_back(samples.back().get());
        }
    } catch (const std::bad_alloc&) {
        // Clears the samples made so far and releases the block, which leaves the allocator as it
        // was before.
        FreeBuffers();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void MemAllocator::FreeBuffers()
{
    freeSamples.clear();
    samples.clear();
    // shrink_to_fit also returns the capacity, so a later AllocateBuffers reserves afresh for the
    // new count.
    freeSamples.shrink_to_fit();
    samples.shrink_to_fit();
    if (memory != nullptr) ::operator delete(memory, std::align_val_t(memoryAlignment));
    memory = nullptr;
}
