// Streams and persistence: ISequentialStream, IStream, IPersist, IPersistStream,
// STATSTG. The real SDK on Windows, the project's own declarations elsewhere.
#pragma once

#include "platform/com.h"

#ifdef _WIN32
#include <objidl.h>
#else
#include "posix/stream.h"
#endif

#include <cstddef>

// The published sizes, checked on every flavour: the Windows ones hold the SDK's
// declarations to them (mingw-w64's i686 compiler aligns 8-byte members to 8 as the
// SDK expects, which g++ -m32 does not, so only the win32 build proves its own).
static_assert(sizeof(FILETIME) == 8, "FILETIME is 8 bytes");
static_assert(sizeof(STATSTG) == (sizeof(void*) == 8 ? 80 : 72), "STATSTG has the published layout");
static_assert(offsetof(STATSTG, cbSize) == (sizeof(void*) == 8 ? 16 : 8) &&
                  offsetof(STATSTG, clsid) == (sizeof(void*) == 8 ? 56 : 48),
              "STATSTG field offsets");
