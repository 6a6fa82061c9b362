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
