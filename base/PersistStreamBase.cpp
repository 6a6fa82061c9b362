// IPersistStream for an object whose settings are a text version header followed
// by data of its own: the header, the dirty flag and the hooks for the data.
#include "base/PersistStreamBase.h"

#include "platform/dshow.h"

#include <cstdint>
#include <cstdio>

namespace corvane {

namespace {

constexpr int headerUnits = 12;  // eleven digits (or sign and ten digits) and a space

bool IsTerminator(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0; }

// One UTF-16 code unit from the stream. A failed read keeps its result; a read
// that delivers fewer than two bytes means the text was cut off.
HRESULT ReadUnit(IStream* stream, WCHAR* unit)
{
    ULONG got = 0;
    const HRESULT hr = stream->Read(unit, sizeof(WCHAR), &got);
    if (FAILED(hr)) return hr;
    return got == sizeof(WCHAR) ? S_OK : E_FAIL;
}

}  // namespace

HRESULT WriteTextInt(IStream* stream, int value)
{
    if (stream == nullptr) return E_POINTER;
    char text[headerUnits + 1];
    std::snprintf(text, sizeof(text), "%011d ", value);
    WCHAR units[headerUnits];
    for (int i = 0; i < headerUnits; ++i) units[i] = static_cast<WCHAR>(text[i]);
    // A stream that takes only part of the header would leave an unreadable
    // image behind, so a short write fails like the short writes of the data.
    ULONG written = 0;
    const HRESULT hr = stream->Write(units, sizeof(units), &written);
    if (FAILED(hr)) return hr;
    return written == sizeof(units) ? hr : E_FAIL;
}

int ReadTextInt(IStream* stream, HRESULT* hr)
{
    HRESULT ignored = S_OK;
    if (hr == nullptr) hr = &ignored;
    if (stream == nullptr) {
        *hr = E_POINTER;
        return 0;
    }

    WCHAR c = 0;
    if (FAILED(*hr = ReadUnit(stream, &c))) return 0;
    const bool negative = c == u'-';
    if (negative && FAILED(*hr = ReadUnit(stream, &c))) return 0;

    std::uint32_t number = 0;  // wraps like the 32-bit counter it always was
    while (c >= u'0' && c <= u'9') {
        number = number * 10u + static_cast<std::uint32_t>(c - u'0');
        if (FAILED(*hr = ReadUnit(stream, &c))) return 0;
    }
    if (!IsTerminator(c)) {
        *hr = VFW_E_INVALID_FILE_FORMAT;
        return 0;
    }
    // Negating in unsigned arithmetic leaves 0x80000000 as it is.
    return static_cast<int>(negative ? 0u - number : number);
}

HRESULT STDMETHODCALLTYPE PersistStreamBase::IsDirty() { return dirty ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE PersistStreamBase::Load(IStream* stream)
{
    if (stream == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    const int version = ReadTextInt(stream, &hr);
    if (FAILED(hr)) return hr;
    formatVersion = version;
    return ReadData(stream);
}

HRESULT STDMETHODCALLTYPE PersistStreamBase::Save(IStream* stream, BOOL clearDirty)
{
    if (stream == nullptr) return E_POINTER;
    HRESULT hr = WriteTextInt(stream, FormatVersion());
    if (FAILED(hr)) return hr;
    hr = WriteData(stream);
    if (FAILED(hr)) return hr;
    dirty = !clearDirty;
    return hr;
}

HRESULT STDMETHODCALLTYPE PersistStreamBase::GetSizeMax(ULARGE_INTEGER* size)
{
    if (size == nullptr) return E_POINTER;
    size->QuadPart = static_cast<ULONGLONG>(headerUnits * sizeof(WCHAR)) + static_cast<ULONGLONG>(DataSizeMax());
    return S_OK;
}

int PersistStreamBase::FormatVersion() { return 0; }

int PersistStreamBase::DataSizeMax() { return 0; }

HRESULT PersistStreamBase::WriteData(IStream*) { return S_OK; }

HRESULT PersistStreamBase::ReadData(IStream*) { return S_OK; }

}  // namespace corvane
