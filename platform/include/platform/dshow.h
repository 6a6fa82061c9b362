// DirectShow: media types, wave formats, the filter, pin, allocator, sample,
// seeking and mapper interfaces, their identifiers and the VFW_ result codes.
// The real SDK on Windows, the project's own declarations elsewhere.
#pragma once

#include "platform/com.h"
#include "platform/stream.h"

#ifdef _WIN32
#include <ole2.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <ocidl.h>
#include <strmif.h>
#include <control.h>
#include <uuids.h>
#include <vfwmsgs.h>
#else
#include "posix/dshow.h"
#endif

// The checks run on both flavours, so the own declarations used elsewhere must match the SDK's
// sizes and offsets exactly; a stray padding byte stops the build instead of shifting fields in
// structures passed across the COM boundary.
static_assert(sizeof(REFERENCE_TIME) == 8, "REFERENCE_TIME is 64-bit");
// The fields add up to 2+2+4+4+2+2+2 = 18 bytes; natural alignment would round this up to 20, so
// the structure must be packed.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is packed to 18 bytes");
// The sizes are chosen by pointer width: 88 bytes with 8-byte pointers, 72 bytes with 4-byte
// pointers.
static_assert(sizeof(AM_MEDIA_TYPE) == (sizeof(void*) == 8 ? 88 : 72), "AM_MEDIA_TYPE has the published layout");
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16, "ALLOCATOR_PROPERTIES is 16 bytes");
static_assert(sizeof(PIN_INFO) == (sizeof(void*) == 8 ? 272 : 264), "PIN_INFO has the published layout");
// 256 bytes of name are 128 two-byte WCHARs, followed by one pointer.
static_assert(sizeof(FILTER_INFO) == 256 + sizeof(void*), "FILTER_INFO has the published layout");
static_assert(sizeof(Quality) == 24 && offsetof(Quality, Late) == 8, "Quality has the published layout");
static_assert(sizeof(CAUUID) == 2 * sizeof(void*), "CAUUID has the published layout");
static_assert(sizeof(REGPINTYPES) == 2 * sizeof(void*), "REGPINTYPES has the published layout");
static_assert(sizeof(REGPINMEDIUM) == 24, "REGPINMEDIUM is 24 bytes");
static_assert(sizeof(REGFILTERPINS) == (sizeof(void*) == 8 ? 56 : 36), "REGFILTERPINS has the published layout");
static_assert(sizeof(REGFILTERPINS2) == (sizeof(void*) == 8 ? 48 : 28), "REGFILTERPINS2 has the published layout");
static_assert(sizeof(REGFILTER2) == 8 + 2 * sizeof(void*), "REGFILTER2 has the published layout");
static_assert(sizeof(REGFILTER) == 16 + sizeof(void*), "REGFILTER has the published layout");
