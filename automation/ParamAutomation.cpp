// The automation object: the parameters' descriptions, values and envelopes for
// the host, the panel's edits, and the change points and evaluation for rendering.
#include "automation/ParamAutomation.h"

#include "base/SampleGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>

namespace corvane {

namespace {

constexpr DWORD allParams = 0xFFFFFFFF;

// Truncates toward zero like the integer conversion does, but saturates instead
// of overflowing and maps a NaN to 0, so that no sample rate or time stamp can
// make the conversion undefined.
LONGLONG TruncToInteger(double x)
{
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (std::isnan(x)) return 0;
    if (x >= limit) return std::numeric_limits<LONGLONG>::max();
    if (x <= -limit) return std::numeric_limits<LONGLONG>::min();
    return static_cast<LONGLONG>(x);
}

// Characters before the NUL, looking at no more than `capacity`.
std::size_t BoundedLength(const WCHAR* text, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return n;
}

std::size_t TextLength(const WCHAR* text)
{
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

WCHAR* CopyText(WCHAR* out, const WCHAR* text, std::size_t length)
{
    std::copy(text, text + length, out);
    out[length] = 0;
    return out + length + 1;
}

// Whether `count` segment records at `segments` can be read. Pointer probes on
// Windows can swallow the guard-page fault of another thread's stack, so the test
// is the null pointer and a byte size that the address space can hold.
bool SegmentsReadable(const MP_ENVELOPE_SEGMENT* segments, DWORD count)
{
    if (segments == nullptr) return false;
    return count <= std::numeric_limits<std::size_t>::max() / sizeof(MP_ENVELOPE_SEGMENT);
}

// Every value of the segments is a finite number: a NaN or an infinity would carry
// through the envelope into every sample rendered.
bool ValuesFinite(const MP_ENVELOPE_SEGMENT* segments, DWORD count)
{
    return std::all_of(segments, segments + count, [](const MP_ENVELOPE_SEGMENT& segment) {
        return std::isfinite(segment.valStart) && std::isfinite(segment.valEnd);
    });
}

}  // namespace

HRESULT CreateParamAutomation(ParamAutomation** out, IUnknown* owner, const ParamTable& table)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (owner == nullptr) return E_POINTER;
    ParamAutomation* automation = new (std::nothrow) ParamAutomation(owner, table);
    if (automation == nullptr) return E_OUTOFMEMORY;
    if (automation->envelopes == nullptr) {
        delete automation;
        return E_OUTOFMEMORY;
    }
    automation->AddRef();
    *out = automation;
    return S_OK;
}

ParamAutomation::ParamAutomation(IUnknown* owner, const ParamTable& table)
    : table(table), owner(owner), envelopes(new (std::nothrow) ParamEnvelope[table.Slots()])
{
    InitializeCriticalSection(&callbackLock);
    if (envelopes != nullptr)
        for (DWORD i = 0; i < table.Slots(); ++i) envelopes[i].Configure(table.Row(i));
}

ParamAutomation::~ParamAutomation()
{
    if (hostCallback != nullptr) hostCallback->Release();
    owner = nullptr;
    DeleteCriticalSection(&callbackLock);
}

template <typename Apply>
HRESULT ParamAutomation::ForEachNamed(DWORD index, Apply apply)
{
    if (index != allParams) return apply(envelopes[index]);
    for (DWORD i = 0; i < table.Described(); ++i) {
        const HRESULT hr = apply(envelopes[i]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// ---- IUnknown

HRESULT STDMETHODCALLTYPE ParamAutomation::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    return owner->QueryInterface(riid, ppv);
}

// The owner holds the first reference. Every reference beyond it was handed out as
// one of the owner's interfaces, so while there are any the owner is kept alive too:
// a query through them must never reach an owner that is gone.
ULONG STDMETHODCALLTYPE ParamAutomation::AddRef()
{
    const LONG count = InterlockedIncrement(&referenceCount);
    if (count == 2) owner->AddRef();
    return static_cast<ULONG>(count);
}

ULONG STDMETHODCALLTYPE ParamAutomation::Release()
{
    const LONG count = InterlockedDecrement(&referenceCount);
    if (count == 1) {
        owner->Release();  // may destroy the owner, which then releases this object
    } else if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

// ---- IMediaParams

HRESULT STDMETHODCALLTYPE ParamAutomation::GetParam(DWORD dwParamIndex, MP_DATA* pValue)
{
    if (dwParamIndex >= table.Slots()) return E_INVALIDARG;
    if (pValue == nullptr) return E_POINTER;
    return envelopes[dwParamIndex].GetValue(pValue);
}

HRESULT STDMETHODCALLTYPE ParamAutomation::SetParam(DWORD dwParamIndex, MP_DATA value)
{
    if (dwParamIndex >= table.Slots()) return E_INVALIDARG;
    if (dwParamIndex < table.Described() && !std::isfinite(value)) return E_INVALIDARG;
    return envelopes[dwParamIndex].SetValue(value);
}

HRESULT STDMETHODCALLTYPE ParamAutomation::AddEnvelope(DWORD dwParamIndex, DWORD cSegments,
                                                       MP_ENVELOPE_SEGMENT* pEnvelopeSegments)
{
    if (dwParamIndex >= table.Described() && dwParamIndex != allParams) return E_INVALIDARG;
    if (cSegments == 0) return S_OK;
    if (!SegmentsReadable(pEnvelopeSegments, cSegments)) return E_POINTER;
    if (!ValuesFinite(pEnvelopeSegments, cSegments)) return E_INVALIDARG;
    const double h = SamplesPerUnit();
    try {
        return ForEachNamed(dwParamIndex, [&](ParamEnvelope& envelope) {
            return envelope.AddSegments(cSegments, pEnvelopeSegments, h);
        });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE ParamAutomation::FlushEnvelope(DWORD dwParamIndex, REFERENCE_TIME refTimeStart,
                                                         REFERENCE_TIME refTimeEnd)
{
    if (dwParamIndex >= table.Described() && dwParamIndex != allParams) return E_INVALIDARG;
    if (refTimeStart > refTimeEnd) return E_INVALIDARG;
    return ForEachNamed(dwParamIndex,
                        [&](ParamEnvelope& envelope) { return envelope.Flush(refTimeStart, refTimeEnd); });
}

HRESULT STDMETHODCALLTYPE ParamAutomation::SetTimeFormat(GUID guidTimeFormat, MP_TIMEDATA)
{
    // Envelope times are always reference time; nothing is stored.
    return SameGuid(guidTimeFormat, GUID_TIME_REFERENCE) ? S_OK : E_INVALIDARG;
}

// ---- IMediaParamInfo

HRESULT STDMETHODCALLTYPE ParamAutomation::GetParamCount(DWORD* pdwParams)
{
    if (pdwParams == nullptr) return E_POINTER;
    *pdwParams = table.Described();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ParamAutomation::GetParamInfo(DWORD dwParamIndex, MP_PARAMINFO* pInfo)
{
    if (dwParamIndex >= table.Described()) return E_INVALIDARG;
    if (pInfo == nullptr) return E_POINTER;
    *pInfo = table.Row(dwParamIndex).info;
    return S_OK;
}

// The label, the unit and (for enumerations) the value names, each ending in a
// NUL, then one more NUL that ends the list: "GainR\0%\0\0".
HRESULT STDMETHODCALLTYPE ParamAutomation::GetParamText(DWORD dwParamIndex, WCHAR** ppwchText)
{
    if (dwParamIndex >= table.Described()) return E_INVALIDARG;
    if (ppwchText == nullptr) return E_POINTER;
    *ppwchText = nullptr;

    const ParamDescriptor& row = table.Row(dwParamIndex);
    const std::size_t capacity = sizeof(row.info.szLabel) / sizeof(WCHAR);
    const std::size_t labelLength = BoundedLength(row.info.szLabel, capacity);
    const std::size_t unitLength = BoundedLength(row.info.szUnitText, capacity);
    const std::size_t enumLength = row.enumText != nullptr ? TextLength(row.enumText) : 0;
    const std::size_t total = labelLength + unitLength + 3 + (row.enumText != nullptr ? enumLength + 1 : 0);

    WCHAR* text = static_cast<WCHAR*>(CoTaskMemAlloc(total * sizeof(WCHAR)));
    if (text == nullptr) return E_OUTOFMEMORY;
    WCHAR* next = CopyText(text, row.info.szLabel, labelLength);
    next = CopyText(next, row.info.szUnitText, unitLength);
    if (row.enumText != nullptr) {
        WCHAR* names = next;
        next = CopyText(next, row.enumText, enumLength);
        std::replace(names, names + enumLength, static_cast<WCHAR>(','), static_cast<WCHAR>(0));
    }
    *next = 0;
    *ppwchText = text;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ParamAutomation::GetNumTimeFormats(DWORD* pdwNumTimeFormats)
{
    if (pdwNumTimeFormats == nullptr) return E_POINTER;
    *pdwNumTimeFormats = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ParamAutomation::GetSupportedTimeFormat(DWORD dwFormatIndex, GUID* pguidTimeFormat)
{
    if (pguidTimeFormat == nullptr) return E_POINTER;
    if (dwFormatIndex != 0) return E_INVALIDARG;
    *pguidTimeFormat = GUID_TIME_REFERENCE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ParamAutomation::GetCurrentTimeFormat(GUID* pguidTimeFormat, MP_TIMEDATA*)
{
    // The time data means nothing for reference time and is left as the host gave it.
    if (pguidTimeFormat == nullptr) return E_POINTER;
    *pguidTimeFormat = GUID_TIME_REFERENCE;
    return S_OK;
}

// ---- ISetParamUiCallback

HRESULT STDMETHODCALLTYPE ParamAutomation::SetParamUiCallback(IParamUiCallback* callback)
{
    if (callback != nullptr) callback->AddRef();
    IParamUiCallback* previous = nullptr;
    {
        CritSecLock guard(&callbackLock);
        previous = hostCallback;
        hostCallback = callback;
    }
    // Released outside the lock: the host's Release may call back into this object.
    if (previous != nullptr) previous->Release();
    return S_OK;
}

IParamUiCallback* ParamAutomation::HostCallback()
{
    CritSecLock guard(&callbackLock);
    if (hostCallback != nullptr) hostCallback->AddRef();
    return hostCallback;
}

// ---- IParamUiCallback
//
// Each forwarded call holds a reference of its own to the host's callback, so that
// SetParamUiCallback on another thread cannot free it in the middle of the call.

HRESULT STDMETHODCALLTYPE ParamAutomation::OnCaptureBegin(DWORD* indices, DWORD count)
{
    if (count != 0 && indices == nullptr) return E_POINTER;
    for (DWORD i = 0; i < count; ++i)
        if (indices[i] < table.Slots()) envelopes[indices[i]].StartCapture();
    IParamUiCallback* host = HostCallback();
    if (host == nullptr) return S_OK;
    const HRESULT hr = host->OnCaptureBegin(indices, count);
    host->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE ParamAutomation::OnValuesChanged(DWORD* indices, DWORD count, float* values)
{
    if (count != 0 && (indices == nullptr || values == nullptr)) return E_POINTER;
    // Applied here first, so that the panel's edits take effect with or without a host callback.
    for (DWORD i = 0; i < count; ++i) {
        const HRESULT hr = SetParam(indices[i], values[i]);
        if (FAILED(hr)) return hr;
    }
    IParamUiCallback* host = HostCallback();
    if (host == nullptr) return S_OK;
    const HRESULT hr = host->OnValuesChanged(indices, count, values);
    host->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE ParamAutomation::OnCaptureEnd(DWORD* indices, DWORD count)
{
    if (count != 0 && indices == nullptr) return E_POINTER;
    for (DWORD i = 0; i < count; ++i)
        if (indices[i] < table.Slots()) envelopes[indices[i]].StopCapture();
    IParamUiCallback* host = HostCallback();
    if (host == nullptr) return S_OK;
    const HRESULT hr = host->OnCaptureEnd(indices, count);
    host->Release();
    return hr;
}

// ---- Rendering

void ParamAutomation::SetSampleRate(LONG rate) { sampleRate = rate; }

double ParamAutomation::SamplesPerUnit() const
{
    return static_cast<double>(sampleRate.load()) / static_cast<double>(unitsPerSecond);
}

HRESULT ParamAutomation::CollectChangePoints(LONGLONG start, LONGLONG end, std::vector<LONGLONG>& points)
{
    const LONG rate = sampleRate.load();
    // Below 50 samples per second 20 ms is less than one frame; one frame is the
    // smallest step that still moves forward.
    const LONGLONG step = std::max<LONGLONG>(1, TruncToInteger(rate * updateSeconds));
    const double h = static_cast<double>(rate) / static_cast<double>(unitsPerSecond);

    // Each envelope is read once, under its own lock, for its boundaries in the span.
    const std::size_t given = points.size();
    bool automated = false;
    for (DWORD i = 0; i < table.Described(); ++i) {
        bool holdsSegments = false;
        const HRESULT hr = envelopes[i].AppendBoundaries(h, start, end, points, holdsSegments);
        if (FAILED(hr)) {
            points.resize(given);
            return hr;
        }
        automated = automated || holdsSegments;
    }
    if (!automated) return S_OK;  // no automation: the buffer is not cut at all

    try {
        LONGLONG g = (start / step) * step;
        if (g < start) g += step;
        for (; g < end; g += step) {
            points.push_back(g);
            if (end - g <= step) break;  // the next point would not be before end (nor overflow)
        }
    } catch (const std::exception&) {  // the list could not grow
        points.resize(given);
        return E_OUTOFMEMORY;
    }
    std::sort(points.begin(), points.end());
    return S_OK;
}

HRESULT ParamAutomation::UpdateAtSample(LONGLONG position)
{
    const LONG rate = sampleRate.load();
    const REFERENCE_TIME t = SampleGrid(rate).TimeAt(position);
    for (DWORD i = 0; i < table.Described(); ++i) {
        const HRESULT hr = envelopes[i].UpdateAt(t, rate);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

ParamEnvelope* ParamAutomation::Envelope(DWORD index) { return index < table.Slots() ? &envelopes[index] : nullptr; }

}  // namespace corvane
