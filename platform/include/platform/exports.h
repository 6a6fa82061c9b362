// What a library built here needs of its loader: an entry that runs the module's own
// code when the library is loaded and unloaded, and the marking of the functions it
// exports. DllMain on Windows; constructor and destructor functions natively.
#pragma once

#include "platform/module.h"

#ifdef _WIN32

// Exports are named by the library's .def file.
#define PLATFORM_EXPORT

// The loader's entry: the C runtime is ready before it runs at attach and is torn down
// after it at detach, so entry(module, reason) sits between them.
#define PLATFORM_LIBRARY_ENTRY(entry) \
    extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) \
    { \
        entry(instance, reason); \
        return TRUE; \
    }

#else

#define PLATFORM_EXPORT __attribute__((visibility("default")))

// Stand-in for the loader's entry: entry(module, reason) runs after the library's
// static initialisation on load and before its static termination on unload.
#define PLATFORM_LIBRARY_ENTRY(entry) \
    namespace { \
    __attribute__((constructor)) void PlatformLibraryLoaded() \
    { \
        entry(ModuleFromAddress(reinterpret_cast<const void*>(&PlatformLibraryLoaded)), DLL_PROCESS_ATTACH); \
    } \
    __attribute__((destructor)) void PlatformLibraryUnloading() \
    { \
        entry(ModuleFromAddress(reinterpret_cast<const void*>(&PlatformLibraryUnloading)), DLL_PROCESS_DETACH); \
    } \
    }

#endif
