// What passes a sample grabber in a graph test under Wine.
#include "support/GrabbedStream.h"

#if defined(_WIN32)
#include "support/ComTesting.h"

namespace corvane {

HRESULT STDMETHODCALLTYPE GrabbedStream::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, __uuidof(ISampleGrabberCB))) return E_NOINTERFACE;
    *ppv = static_cast<ISampleGrabberCB*>(this);
    AddRef();
    return S_OK;
}

// Interlocked because the graph adds and drops references from its own threads; never deletes.
ULONG STDMETHODCALLTYPE GrabbedStream::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references)); }

ULONG STDMETHODCALLTYPE GrabbedStream::Release() { return static_cast<ULONG>(InterlockedDecrement(&references)); }

// Treats the sample's bytes as interleaved stereo floats, length / 4 of them; a sample without a
// readable pointer is skipped but still answered S_OK so streaming goes on.
HRESULT STDMETHODCALLTYPE GrabbedStream::SampleCB(double /*time*/, IMediaSample* sample)
{
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data))) return S_OK;
    const auto* floats = reinterpret_cast<const float*>(data);
    std::lock_guard<std::mutex> hold(lock);
    // The discontinuity's frame is the stereo frame count before this sample's audio: after two
    // samples of 100 frames, a discontinuity on the third records 200. Held under one lock with
    // the append so readers see both together.
    if (sample->IsDiscontinuity() == S_OK) discontinuities.push_back(audio.size() / 2);
    audio.insert(audio.end(), floats, floats + sample->GetActualDataLength() / 4);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GrabbedStream::BufferCB(double, BYTE*, LONG) { return E_NOTIMPL; }

// Each reader copies under the lock, so a test may call it while the streaming thread still fills.
std::size_t GrabbedStream::Frames()
{
    std::lock_guard<std::mutex> hold(lock);
    return audio.size() / 2;
}

std::vector<float> GrabbedStream::Audio()
{
    std::lock_guard<std::mutex> hold(lock);
    return audio;
}

std::vector<std::size_t> GrabbedStream::Discontinuities()
{
    std::lock_guard<std::mutex> hold(lock);
    return discontinuities;
}

}  // namespace corvane
#endif
