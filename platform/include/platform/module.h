// Module services: module handles and file names, the thread's last error, code
// page conversions, wsprintfA and MAX_PATH. The real API on Windows, the
// project's own layer elsewhere.
#pragma once

#include "platform/com.h"

#ifdef _WIN32
// The handle of the module that holds address (a function or variable of its own).
inline HMODULE ModuleFromAddress(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return nullptr;
    return module;
}
#else
#include "posix/module.h"
#endif

static_assert(MAX_PATH == 260, "MAX_PATH has its published value");
