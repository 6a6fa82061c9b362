// Loading a library at run time and finding its entry points by name: the system's
// loader on each platform.
#pragma once

#include <string>

// Loads the library file at path (a bare file name means the file in the current
// folder, not a search). Null, with a sentence naming path and the reason in error,
// when it does not load.
void* OpenLibrary(const std::string& path, std::string& error);
// The address of the entry point name in library, or null.
void* FindLibraryEntry(void* library, const char* name);
void CloseLibrary(void* library);
