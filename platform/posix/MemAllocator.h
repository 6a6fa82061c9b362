// The native standard memory allocator (CLSID_MemoryAllocator): a pool of
// equally sized buffers, each handed out as a MediaSample.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "posix/AggregatableObject.h"
#include "posix/MediaSample.h"
#include "posix/dshow.h"

// Any thread: the control thread sets properties and commits or decommits while
// the streaming thread takes buffers and the holders of samples give them back.
// GetBuffer waits for a free buffer; Decommit wakes every waiter, which then
// fails. The buffers are freed once decommitted and all returned. Every sample
// handed out holds a reference on the allocator, so the pool outlives its samples.
class MemAllocator final : public AggregatableObject, public IMemAllocator {
public:
    // The creation function of the class table (aggregatable).
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    explicit MemAllocator(IUnknown* outer);
    ~MemAllocator() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Owner()->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Owner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Owner()->Release(); }

    // Validates and stores the layout; the actual cbBuffer is the requested one
    // grown so that prefix plus buffer is a multiple of the alignment.
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT STDMETHODCALLTYPE Commit() override;
    HRESULT STDMETHODCALLTYPE Decommit() override;
    // The times are not used: the holder stamps the sample. AM_GBF_NOWAIT fails
    // with VFW_E_TIMEOUT instead of waiting.
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                                        DWORD dwFlags) override;
    // Called by a sample of this pool when its last reference goes.
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* pBuffer) override;

private:
    void* FindInterface(REFIID iid) override;
    HRESULT AllocateBuffers();
    void FreeBuffers();

    std::mutex mutex;
    std::condition_variable bufferFreed;
    ALLOCATOR_PROPERTIES properties{};
    bool committed = false;
    // Non-empty from Commit until decommitted with every sample back.
    std::vector<std::unique_ptr<MediaSample>> samples;
    // Reserved for every sample, so returning one never allocates.
    std::vector<MediaSample*> freeSamples;
    void* memory = nullptr;
    std::size_t memoryAlignment = 0;
};
