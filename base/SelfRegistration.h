// Self-registration: the COM class keys, the filter mapper entry and the host's
// plug-in key, written by DllRegisterServer and removed by DllUnregisterServer.
#pragma once

#include "base/FactoryTemplate.h"
#include "platform/com.h"
#include "platform/registry.h"

namespace corvane {

// How the registration steps create objects: CoCreateInstance, or a stand-in in tests.
typedef HRESULT(STDAPICALLTYPE* CreateInstanceFunction)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

// The step both exports share: registering writes the class keys of every row and
// registers the filter rows with the filter mapper; unregistering removes the mapper
// entries and then the class keys. Nothing done before a failure is undone.
// Registration tool's thread; initialises COM for the mapper work and uninitialises it.
HRESULT RegisterServers(const ClassTable& classes, BOOL registering, CreateInstanceFunction create = CoCreateInstance);

// The body of DllRegisterServer: RegisterServers(TRUE), then each filter registers
// itself through IAMovieSetup and gets its key in the host's plug-in list.
HRESULT RegisterLibrary(const ClassTable& classes, CreateInstanceFunction create = CoCreateInstance);
// The body of DllUnregisterServer: RegisterServers(FALSE), then the filters unregister
// themselves and their host keys are deleted.
HRESULT UnregisterLibrary(const ClassTable& classes, CreateInstanceFunction create = CoCreateInstance);

enum class KeyTreeDeletion {
    // Opens with KEY_ALL_ACCESS and returns the first failure (the host's plug-in key).
    Strict,
    // Opens with MAXIMUM_ALLOWED; a missing key is S_OK and failures below it are
    // passed over (the class keys). Stops at a subkey that cannot be removed.
    Lenient,
};

// Deletes parent\name with all its subkeys, depth first.
LONG DeleteKeyTree(HKEY parent, const char* name, KeyTreeDeletion variant);

}  // namespace corvane
