// What passes a sample grabber in a graph test under Wine: its callback keeps the
// audio of every sample in order, and the frame of that audio at which each
// discontinuity began. Lives on the test's stack; filled on the streaming thread.
#pragma once

#if defined(_WIN32)
#include "platform/com.h"

#include <qedit.h>

#include <cstddef>
#include <mutex>
#include <vector>

namespace corvane {

class GrabbedStream : public ISampleGrabberCB {
public:
    virtual ~GrabbedStream() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SampleCB(double time, IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double time, BYTE* buffer, LONG length) override;

    // Stereo frames so far, the interleaved audio, and where discontinuities began.
    std::size_t Frames();
    std::vector<float> Audio();
    std::vector<std::size_t> Discontinuities();

    // References the graph holds on the callback; 0 again once the graph lets it go.
    LONG references = 0;

private:
    std::mutex lock;
    std::vector<float> audio;
    std::vector<std::size_t> discontinuities;
};

// An object of the system's or of a registered library, created by class id as a host
// creates it; null when it cannot be made.
template <typename T>
T* CreateByClassId(REFCLSID id, REFIID iid)
{
    void* object = nullptr;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, iid, &object))) return nullptr;
    return static_cast<T*>(object);
}

}  // namespace corvane
#endif
