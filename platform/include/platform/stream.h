// Streams and persistence: ISequentialStream, IStream, IPersist, IPersistStream,
// STATSTG. The real SDK on Windows, the project's own declarations elsewhere.
#pragma once

#include "platform/com.h"

#ifdef _WIN32
#include <objidl.h>
#else
#include "posix/stream.h"
#endif
