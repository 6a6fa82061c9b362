// Media-parameter records: parameter descriptions, envelope segments and their
// codes, with the published layouts. Declared by the project on every flavour,
// because the Windows SDK header that carries them lists IMediaParams' methods in
// an order that differs from the one hosts call.
#pragma once

#include "platform/com.h"

#include <cstddef>

// Wide string literal of the platform's WCHAR type (wchar_t on Windows,
// char16_t elsewhere), for tables of texts that both flavours compile.
#ifndef PLATFORM_WIDE
#ifdef _WIN32
#define PLATFORM_WIDE_JOIN(text) L##text
#else
#define PLATFORM_WIDE_JOIN(text) u##text
#endif
#define PLATFORM_WIDE(text) PLATFORM_WIDE_JOIN(text)
#endif

// Media time in 100-nanosecond units; the same type the DirectShow headers declare.
typedef LONGLONG REFERENCE_TIME;

typedef float MP_DATA;
typedef DWORD MP_CAPS;
typedef DWORD MP_FLAGS;
typedef DWORD MP_TIMEDATA;

// A fixed 32-bit underlying type, so that any code a host stores in a record is a
// valid value of the type.
enum MP_TYPE : int {
    MPT_INT = 0,
    MPT_FLOAT = 1,
    MPT_BOOL = 2,
    MPT_ENUM = 3,
    MPT_MAX = 4,
};

enum MP_CURVE_TYPE : int {
    MP_CURVE_JUMP = 0x1,
    MP_CURVE_LINEAR = 0x2,
    MP_CURVE_SQUARE = 0x4,
    MP_CURVE_INVSQUARE = 0x8,
    MP_CURVE_SINE = 0x10,
};

constexpr MP_CAPS MP_CAPS_CURVE_JUMP = MP_CURVE_JUMP;
constexpr MP_CAPS MP_CAPS_CURVE_LINEAR = MP_CURVE_LINEAR;
constexpr MP_CAPS MP_CAPS_CURVE_SQUARE = MP_CURVE_SQUARE;
constexpr MP_CAPS MP_CAPS_CURVE_INVSQUARE = MP_CURVE_INVSQUARE;
constexpr MP_CAPS MP_CAPS_CURVE_SINE = MP_CURVE_SINE;

// Segment flags.
constexpr MP_FLAGS MPF_ENVLP_STANDARD = 0x0;
constexpr MP_FLAGS MPF_ENVLP_BEGIN_CURRENTVAL = 0x1;
constexpr MP_FLAGS MPF_ENVLP_BEGIN_NEUTRALVAL = 0x2;

// Punch-in flags.
constexpr MP_FLAGS MPF_PUNCHIN_REFTIME = 0x0;
constexpr MP_FLAGS MPF_PUNCHIN_NOW = 0x1;
constexpr MP_FLAGS MPF_PUNCHIN_STOPPED = 0x2;

// The description of one parameter as the host reads it (148 bytes).
struct MP_PARAMINFO {
    MP_TYPE mpType;
    MP_CAPS mopCaps;
    MP_DATA mpdMinValue;
    MP_DATA mpdMaxValue;
    MP_DATA mpdNeutralValue;
    WCHAR szUnitText[32];
    WCHAR szLabel[32];
};

// One piece of a parameter's automation curve (32 bytes).
struct MP_ENVELOPE_SEGMENT {
    REFERENCE_TIME rtStart;
    REFERENCE_TIME rtEnd;
    MP_DATA valStart;
    MP_DATA valEnd;
    MP_CURVE_TYPE iCurve;
    MP_FLAGS flags;
};

static_assert(sizeof(REFERENCE_TIME) == 8, "REFERENCE_TIME is 64-bit");
static_assert(sizeof(MP_TYPE) == 4 && sizeof(MP_CURVE_TYPE) == 4, "32-bit codes");
static_assert(sizeof(MP_PARAMINFO) == 148, "MP_PARAMINFO layout");
static_assert(offsetof(MP_PARAMINFO, mopCaps) == 4 && offsetof(MP_PARAMINFO, mpdMinValue) == 8 &&
                  offsetof(MP_PARAMINFO, mpdMaxValue) == 12 && offsetof(MP_PARAMINFO, mpdNeutralValue) == 16 &&
                  offsetof(MP_PARAMINFO, szUnitText) == 20 && offsetof(MP_PARAMINFO, szLabel) == 84,
              "MP_PARAMINFO field offsets");
static_assert(sizeof(MP_ENVELOPE_SEGMENT) == 32, "MP_ENVELOPE_SEGMENT layout");
static_assert(offsetof(MP_ENVELOPE_SEGMENT, rtEnd) == 8 && offsetof(MP_ENVELOPE_SEGMENT, valStart) == 16 &&
                  offsetof(MP_ENVELOPE_SEGMENT, valEnd) == 20 && offsetof(MP_ENVELOPE_SEGMENT, iCurve) == 24 &&
                  offsetof(MP_ENVELOPE_SEGMENT, flags) == 28,
              "MP_ENVELOPE_SEGMENT field offsets");

// ---- Automation interfaces (IMediaParamInfo, IMediaParams) and time-format
// ---- identifiers follow below.

// {6D6CBB60-A223-44AA-842F-A2F06750BE6D}
constexpr IID IID_IMediaParamInfo = {0x6D6CBB60, 0xA223, 0x44AA, {0x84, 0x2F, 0xA2, 0xF0, 0x67, 0x50, 0xBE, 0x6D}};
// {6D6CBB61-A223-44AA-842F-A2F06750BE6E}
constexpr IID IID_IMediaParams = {0x6D6CBB61, 0xA223, 0x44AA, {0x84, 0x2F, 0xA2, 0xF0, 0x67, 0x50, 0xBE, 0x6E}};

// Time formats of envelope times: reference time (100 ns), musical time, samples.
// {93AD712B-DAA0-4FFE-BC81-B0CE500FCDD9}
constexpr GUID GUID_TIME_REFERENCE = {0x93AD712B, 0xDAA0, 0x4FFE, {0xBC, 0x81, 0xB0, 0xCE, 0x50, 0x0F, 0xCD, 0xD9}};
// {0574C49D-5B04-4B15-A542-AE282030117B}
constexpr GUID GUID_TIME_MUSIC = {0x0574C49D, 0x5B04, 0x4B15, {0xA5, 0x42, 0xAE, 0x28, 0x20, 0x30, 0x11, 0x7B}};
// {A8593D05-0C43-4984-9A63-97AF9E02C4C0}
constexpr GUID GUID_TIME_SAMPLES = {0xA8593D05, 0x0C43, 0x4984, {0x9A, 0x63, 0x97, 0xAF, 0x9E, 0x02, 0xC4, 0xC0}};

// What a plug-in's parameters are: count, descriptions, texts, time formats.
// Methods in the published slot order.
struct IMediaParamInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParamCount(DWORD* pdwParams) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParamInfo(DWORD dwParamIndex, MP_PARAMINFO* pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParamText(DWORD dwParamIndex, WCHAR** ppwchText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumTimeFormats(DWORD* pdwNumTimeFormats) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSupportedTimeFormat(DWORD dwFormatIndex, GUID* pguidTimeFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentTimeFormat(GUID* pguidTimeFormat, MP_TIMEDATA* pTimeData) = 0;

protected:
    ~IMediaParamInfo() = default;
};

// Values, envelopes and time format of a plug-in's parameters. Methods in the
// published slot order (GetParam, SetParam, AddEnvelope, FlushEnvelope,
// SetTimeFormat), which is the order hosts call through; the Windows SDK header
// lists them alphabetically, which is why the project declares them itself.
struct IMediaParams : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD dwParamIndex, MP_DATA* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD dwParamIndex, MP_DATA value) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD dwParamIndex, DWORD cSegments,
                                                  MP_ENVELOPE_SEGMENT* pEnvelopeSegments) = 0;
    virtual HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD dwParamIndex, REFERENCE_TIME refTimeStart,
                                                    REFERENCE_TIME refTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID guidTimeFormat, MP_TIMEDATA mpTimeData) = 0;

protected:
    ~IMediaParams() = default;
};
