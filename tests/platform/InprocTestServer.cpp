// A small in-process COM server for the activation and registration-tool tests:
// one class whose objects answer a fixed value, the four exports of a server,
// and registration of itself under HKEY_CLASSES_ROOT\CLSID.
#include "platform/com.h"
#include "platform/dshow.h"
#include "platform/module.h"
#include "platform/registry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "InprocTestServer.h"

namespace {

// Objects and factories alive; the library may be unloaded when none are.
std::atomic<long> liveObjects{0};

class TestObject final : public ITestValue {
public:
    TestObject() { ++liveObjects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_ITestValue)) return E_NOINTERFACE;
        *out = static_cast<ITestValue*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = --references;
        if (count == 0) delete this;
        return count;
    }
    LONG STDMETHODCALLTYPE Value() override { return testValue; }

private:
    ~TestObject() { --liveObjects; }
    std::atomic<ULONG> references{0};
};

class TestFactory final : public IClassFactory {
public:
    TestFactory() { ++liveObjects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = --references;
        if (count == 0) delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) TestObject();
        if (object == nullptr) return E_OUTOFMEMORY;
        object->AddRef();
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ~TestFactory() { --liveObjects; }
    std::atomic<ULONG> references{0};
};

// A result forced by the test through the environment, else S_OK.
HRESULT ForcedResult()
{
    const char* forced = std::getenv(testServerResultVariable);
    return forced == nullptr ? S_OK : static_cast<HRESULT>(std::strtoul(forced, nullptr, 16));
}

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(clsid, CLSID_TestObject)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) TestFactory();
    if (factory == nullptr) return E_OUTOFMEMORY;
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

extern "C" HRESULT DllCanUnloadNow() { return liveObjects == 0 ? S_OK : S_FALSE; }

// Registers the class with this library's own path, then checks that the caller has
// initialised COM (as the registration tool must) by creating a built-in object.
extern "C" HRESULT DllRegisterServer()
{
    char path[MAX_PATH];
    if (GetModuleFileNameA(ModuleFromAddress(reinterpret_cast<const void*>(&DllRegisterServer)), path, MAX_PATH) == 0)
        return E_FAIL;
    LONG status = RegSetValueA(HKEY_CLASSES_ROOT, testServerKey, REG_SZ, path, 0);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    IUnknown* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr)) return hr;
    mapper->Release();
    while (std::getenv(testServerHangVariable) != nullptr) ::pause();
    return ForcedResult();
}

extern "C" HRESULT DllUnregisterServer()
{
    RegDeleteKeyA(HKEY_CLASSES_ROOT, testServerKey);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, testServerClassKey);
    return ForcedResult();
}
