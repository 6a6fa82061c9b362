// create-by-class-id: creates the Corvane filter the way a host does, knowing only its
// class id, after the library has been registered with the system's tool. Checks that
// the object comes from Brivo.dll and answers IBaseFilter, IMediaParams and
// IPersistStream. Prints each failure; exits 0 when everything holds, 1 otherwise.
#include "platform/dshow.h"
#include "platform/medparam.h"

#include <cstdio>

namespace {

constexpr CLSID filterId = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};

int failures = 0;

void Check(bool holds, const char* what, HRESULT hr = S_OK)
{
    if (holds) return;
    std::fprintf(stderr, "FAIL: %s (0x%08lX)\n", what, static_cast<unsigned long>(hr));
    ++failures;
}

// Queries object for iid and releases the answer at once: only the support is checked.
void CheckInterface(IUnknown* object, REFIID iid, const char* name)
{
    void* out = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &out);
    Check(hr == S_OK && out != nullptr, name, hr);
    if (out != nullptr) static_cast<IUnknown*>(out)->Release();
}

}  // namespace

int main()
{
    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr)) {
        Check(false, "CoInitialize", hr);
        return 1;
    }

    IBaseFilter* filter = nullptr;
    hr = CoCreateInstance(filterId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    Check(hr == S_OK && filter != nullptr, "CoCreateInstance of the filter's class id for IBaseFilter", hr);
    if (filter != nullptr) {
        Check(GetModuleHandleA("Brivo.dll") != nullptr, "the object comes from Brivo.dll");
        CheckInterface(filter, IID_IMediaParams, "IMediaParams");
        CheckInterface(filter, IID_IPersistStream, "IPersistStream");

        CLSID reported = {};
        hr = filter->GetClassID(&reported);
        Check(hr == S_OK && IsEqualGUID(reported, filterId), "GetClassID names the filter's class", hr);
        filter->Release();
    }

    CoFreeUnusedLibraries();
    CoUninitialize();
    if (failures == 0) std::printf("created the filter by class id: IBaseFilter, IMediaParams, IPersistStream\n");
    return failures == 0 ? 0 : 1;
}
