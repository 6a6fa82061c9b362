// The output pin of PushSource: stereo 32-bit float (tag 3) at 44,100 frames per
// second, and IMediaSeeking in reference time for the graph's seeks.
#pragma once

#include "base/OutputPinBase.h"

namespace corvane {

class PushSource;

// Seeking answers for the whole stream: its duration, where it stands, and
// absolute positioning, which PushSource::SeekTo carries out. The stop position
// is always the end of the stream; the rate is always 1.
class PushSourcePin : public OutputPinBase, public IMediaSeeking {
public:
    PushSourcePin(PushSource* source, CRITICAL_SECTION* lock, HRESULT* result);

    // The one type it proposes and accepts.
    HRESULT CheckType(const AM_MEDIA_TYPE* type) override;
    HRESULT TypeAt(int position, MediaTypeRecord* type) override;
    // Four buffers of the source's buffer length, whatever the downstream pin asks.
    HRESULT SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    // Adds IMediaSeeking to the pin's interfaces.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMediaSeeking, control thread. Only TIME_FORMAT_MEDIA_TIME.
    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override;
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* capabilities) override;
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override;
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override;
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) override;
    // Absolute positioning of the current position only (with AM_SEEKING_ReturnTime
    // honoured); the stop position is not changed. E_INVALIDARG for other kinds.
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags) override;
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
    HRESULT STDMETHODCALLTYPE GetRate(double* rate) override;
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override;

private:
    PushSource* source;
};

}  // namespace corvane
