// Loads the plug-in by class id or from its library file.
#include "host/PluginLoader.h"

#include "platform/errors.h"
#include "platform/library.h"
#include "resources/ClassIds.h"

#include <cstdio>

namespace corvane {

namespace {

// The signature of the library's exported DllGetClassObject, which CreateFromLibrary looks up by
// name and calls through this type.
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFunction)();

// Builds "<what> failed: <error text>". When the class is not registered it adds how to get round
// that. Both creation paths pass E_POINTER when a call succeeded but handed back no object, so the
// message still names a failing code.
std::string ComFailure(const char* what, HRESULT hr)
{
    std::string text = std::string(what) + " failed: " + ErrorText(hr);
    if (hr == REGDB_E_CLASSNOTREG)
        text += ": Corvane is not registered; register the library first or name it with --library";
    return text;
}

}  // namespace

std::string HresultText(HRESULT hr) { return ErrorWords(hr) + ", " + ErrorCode(hr); }

// Only CreateFromLibrary sets library, so a loader that used CreateByClassId closes nothing here.
// A library with no DllCanUnloadNow entry is closed at once.
PluginLoader::~PluginLoader()
{
    if (library == nullptr) return;
    auto canUnload = reinterpret_cast<CanUnloadNowFunction>(FindLibraryEntry(library, "DllCanUnloadNow"));
    // A library that still holds objects stays loaded rather than pull code from under them.
    if (canUnload == nullptr || canUnload() == S_OK) CloseLibrary(library);
}

HRESULT PluginLoader::CreateByClassId(IBaseFilter** filter, std::string& error)
{
    *filter = nullptr;
    void* created = nullptr;
    // Succeeds only for a registered class; otherwise hr is REGDB_E_CLASSNOTREG and ComFailure
    // adds the hint about --library.
    const HRESULT hr =
        CoCreateInstance(CLSID_CrossFeedFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &created);
    if (FAILED(hr) || created == nullptr) {
        error = ComFailure("creating Corvane by class id", FAILED(hr) ? hr : E_POINTER);
        return FAILED(hr) ? hr : E_POINTER;
    }
    *filter = static_cast<IBaseFilter*>(created);
    return S_OK;
}

HRESULT PluginLoader::CreateFromLibrary(const std::string& path, IBaseFilter** filter, std::string& error)
{
    *filter = nullptr;
    // One library per loader: a second call fails before loading anything, so the destructor still
    // holds the first library's handle.
    if (library != nullptr) {
        error = "a library is already loaded";
        return E_UNEXPECTED;
    }
    library = OpenLibrary(path, error);
    // OpenLibrary has already written the reason into error.
    if (library == nullptr) return E_FAIL;
    auto getClassObject = reinterpret_cast<GetClassObjectFunction>(FindLibraryEntry(library, "DllGetClassObject"));
    if (getClassObject == nullptr) {
        error = path + ": the library has no DllGetClassObject entry point";
        return E_FAIL;
    }
    void* factory = nullptr;
    HRESULT hr = getClassObject(CLSID_CrossFeedFilter, IID_IClassFactory, &factory);
    if (FAILED(hr) || factory == nullptr) {
        error = path + ": " + ComFailure("DllGetClassObject", FAILED(hr) ? hr : E_POINTER);
        return FAILED(hr) ? hr : E_POINTER;
    }
    void* created = nullptr;
    hr = static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IBaseFilter, &created);
    // The factory is released whether or not CreateInstance succeeded. A failure after this point
    // leaves the library loaded for the destructor to close.
    static_cast<IClassFactory*>(factory)->Release();
    if (FAILED(hr) || created == nullptr) {
        error = path + ": " + ComFailure("creating the filter", FAILED(hr) ? hr : E_POINTER);
        return FAILED(hr) ? hr : E_POINTER;
    }
    *filter = static_cast<IBaseFilter*>(created);
    return S_OK;
}

}  // namespace corvane
