// COM basics: integer types, HRESULT, GUID, IUnknown, task memory, StringFromGUID2.
// The real SDK on Windows, the project's own declarations elsewhere.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <unknwn.h>
#else
// The basic types and IUnknown, then COM initialisation and in-process activation,
// which is declared over them.
#include "posix/com.h"
#include "posix/activation.h"
#endif

#include <cstring>

// Wide string literal of the platform's WCHAR type (wchar_t on Windows,
// char16_t elsewhere), so that texts compile on every flavour.
#ifndef PLATFORM_WIDE
#ifdef _WIN32
#define PLATFORM_WIDE_JOIN(text) L##text
#else
#define PLATFORM_WIDE_JOIN(text) u##text
#endif
#define PLATFORM_WIDE(text) PLATFORM_WIDE_JOIN(text)
#endif

// Equality of identifiers, usable the same way on every flavour.
inline bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
static_assert(sizeof(HRESULT) == 4 && sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4 &&
                  sizeof(BOOL) == 4,
              "32-bit COM integers");
static_assert(sizeof(WCHAR) == 2, "WCHAR is UTF-16");
