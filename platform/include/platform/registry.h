// The registry: key handles, the predefined roots, value types, access rights and
// the Reg* functions with their Win32 error codes. The real API on Windows, a
// file-backed store of the project's own elsewhere.
#pragma once

#include "platform/com.h"

#ifdef _WIN32
#include <winreg.h>
#else
#include "posix/registry.h"
#endif

static_assert(KEY_ALL_ACCESS == 0xF003F, "KEY_ALL_ACCESS has its published value");
static_assert(MAXIMUM_ALLOWED == 0x02000000, "MAXIMUM_ALLOWED has its published value");
static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_NO_MORE_ITEMS == 259 && ERROR_MORE_DATA == 234,
              "registry results have their published values");
