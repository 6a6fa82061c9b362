// The output pin of the test push source.
#include "support/PushSourcePin.h"

#include "support/PushSource.h"
#include "support/WaveTypes.h"

namespace corvane {

// Keeps `source` for the buffer size and for every seeking call.
PushSourcePin::PushSourcePin(PushSource* source, CRITICAL_SECTION* lock, HRESULT* result)
    : OutputPinBase(nullptr, source, lock, result, PLATFORM_WIDE("Output")), source(source)
{
}

HRESULT PushSourcePin::CheckType(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    const MediaTypeRecord stereo = WaveType(2, PushSource::rate);
    // The guids and the format length are checked before pbFormat is read as a WAVEFORMATEX; a
    // mismatch is S_FALSE, a refusal rather than an error.
    if (!SameGuid(type->majortype, stereo.majortype) || !SameGuid(type->subtype, stereo.subtype) ||
        !SameGuid(type->formattype, stereo.formattype) || type->cbFormat < sizeof(WAVEFORMATEX))
        return S_FALSE;
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    const auto* wanted = reinterpret_cast<const WAVEFORMATEX*>(stereo.pbFormat);
    // nAvgBytesPerSec and cbSize are not compared, so a type that differs only in them passes.
    const bool same = format->wFormatTag == wanted->wFormatTag && format->nChannels == wanted->nChannels &&
                      format->nSamplesPerSec == wanted->nSamplesPerSec &&
                      format->wBitsPerSample == wanted->wBitsPerSample && format->nBlockAlign == wanted->nBlockAlign;
    return same ? S_OK : S_FALSE;
}

HRESULT PushSourcePin::TypeAt(int position, MediaTypeRecord* type)
{
    // One type only: position 1, or any negative position, reports VFW_S_NO_MORE_ITEMS, a success
    // code that ends the list.
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    type->Assign(WaveType(2, PushSource::rate));
    return S_OK;
}

HRESULT PushSourcePin::SizeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // Four buffers of eight bytes a frame, alignment 1, no prefix: 256 frames per buffer asks for
    // 2048-byte buffers.
    ALLOCATOR_PROPERTIES wanted = {4, source->FramesPerBuffer() * 8, 1, 0};
    ALLOCATOR_PROPERTIES actual = {0, 0, 0, 0};
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    *request = actual;
    // Granting fewer bytes per buffer than asked fails with E_FAIL; `request` gets what was
    // granted either way.
    return actual.cbBuffer < wanted.cbBuffer ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return OutputPinBase::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE PushSourcePin::QueryInterface(REFIID riid, void** ppv)
{
    // Both bases bring IUnknown, so these three give one definition, forwarded to OutputPinBase.
    return OutputPinBase::QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE PushSourcePin::AddRef() { return OutputPinBase::AddRef(); }

ULONG STDMETHODCALLTYPE PushSourcePin::Release() { return OutputPinBase::Release(); }

namespace {

// Positioning and reading bits only; setting the stop position or the rate is not offered.
constexpr DWORD capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                               AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// A null format counts as media time, the current format, for ConvertTimeFormat; the other callers
// refuse null first.
bool IsMediaTime(const GUID* format) { return format == nullptr || SameGuid(*format, TIME_FORMAT_MEDIA_TIME); }

}  // namespace

HRESULT STDMETHODCALLTYPE PushSourcePin::GetCapabilities(DWORD* out)
{
    if (out == nullptr) return E_POINTER;
    *out = capabilities;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::CheckCapabilities(DWORD* asked)
{
    if (asked == nullptr) return E_POINTER;
    // Keeps the supported subset of the asked bits: asking CanSeekAbsolute with CanPlayBackwards
    // leaves CanSeekAbsolute and gives S_FALSE; nothing supported gives E_FAIL, and asking for
    // none gives S_OK.
    const DWORD wanted = *asked;
    *asked &= capabilities;
    if (*asked == wanted) return S_OK;
    return *asked == 0 ? E_FAIL : S_FALSE;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::IsFormatSupported(const GUID* format)
{
    if (format == nullptr) return E_POINTER;
    return IsMediaTime(format) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::QueryPreferredFormat(GUID* format)
{
    if (format == nullptr) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT STDMETHODCALLTYPE PushSourcePin::IsUsingTimeFormat(const GUID* format) { return IsFormatSupported(format); }

HRESULT STDMETHODCALLTYPE PushSourcePin::SetTimeFormat(const GUID* format)
{
    if (format == nullptr) return E_POINTER;
    // Every other format is refused with E_INVALIDARG, since the pin has no other to switch to.
    return IsMediaTime(format) ? S_OK : E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::GetDuration(LONGLONG* duration)
{
    if (duration == nullptr) return E_POINTER;
    *duration = PushSource::TimeOf(source->Frames());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::GetStopPosition(LONGLONG* stop) { return GetDuration(stop); }

// A position in the whole stream, unlike the sample times, which restart at 0 each segment: right
// after a seek to frame 44100, before any delivery, this reads 10,000,000 while the next sample
// starts at 0.
HRESULT STDMETHODCALLTYPE PushSourcePin::GetCurrentPosition(LONGLONG* current)
{
    if (current == nullptr) return E_POINTER;
    *current = PushSource::TimeOf(source->NextFrame());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG value,
                                                           const GUID* sourceFormat)
{
    if (target == nullptr) return E_POINTER;
    if (!IsMediaTime(targetFormat) || !IsMediaTime(sourceFormat)) return E_INVALIDARG;
    *target = value;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* /*stop*/,
                                                      DWORD /*stopFlags*/)
{
    // Only the positioning bits decide; AM_SEEKING_NoPositioning leaves the stream where it is and
    // succeeds without reading `current`.
    const DWORD positioning = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (positioning == AM_SEEKING_NoPositioning) return S_OK;
    if (positioning != AM_SEEKING_AbsolutePositioning) return E_INVALIDARG;
    if (current == nullptr) return E_POINTER;
    // Time becomes frames by truncation, then SeekTo clamps: on a 44100-frame stream, 20,000,000
    // asks for frame 88200 and lands on 44100.
    const HRESULT hr = source->SeekTo(PushSource::FramesAt(*current));
    // Read back after the seek, so the value written reflects the clamp rather than the time
    // asked.
    if (currentFlags & AM_SEEKING_ReturnTime) *current = PushSource::TimeOf(source->NextFrame());
    return hr;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current != nullptr) *current = PushSource::TimeOf(source->NextFrame());
    // The stop is always the end of the stream, as SetPositions never changes it.
    if (stop != nullptr) *stop = PushSource::TimeOf(source->Frames());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    // Every frame can be reached, from 0 to the end.
    if (earliest != nullptr) *earliest = 0;
    if (latest != nullptr) *latest = PushSource::TimeOf(source->Frames());
    return S_OK;
}

// Only exactly 1.0 is accepted; any other rate, 2.0 or 0.5 alike, is E_INVALIDARG.
HRESULT STDMETHODCALLTYPE PushSourcePin::SetRate(double rate) { return rate == 1.0 ? S_OK : E_INVALIDARG; }

HRESULT STDMETHODCALLTYPE PushSourcePin::GetRate(double* rate)
{
    if (rate == nullptr) return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PushSourcePin::GetPreroll(LONGLONG* preroll)
{
    if (preroll == nullptr) return E_POINTER;
    *preroll = 0;
    return S_OK;
}

}  // namespace corvane
