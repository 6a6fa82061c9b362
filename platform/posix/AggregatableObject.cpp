// Reference counting and the non-delegating IUnknown of the native runtime objects.
#include "posix/AggregatableObject.h"

#include "platform/sync.h"

AggregatableObject::AggregatableObject(IUnknown* outer) : owner(outer != nullptr ? outer : &identity), identity(*this)
{
}

HRESULT AggregatableObject::HandOut(REFIID iid, void** out)
{
    // With a count of 0 a refused request must delete the object itself.
    HRESULT hr = identity.QueryInterface(iid, out);
    if (FAILED(hr)) delete this;
    return hr;
}

HRESULT STDMETHODCALLTYPE AggregatableObject::InnerUnknown::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown)) {
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    void* found = object.FindInterface(iid);
    if (found == nullptr) return E_NOINTERFACE;
    // Counted through the interface itself, that is through the owner.
    static_cast<IUnknown*>(found)->AddRef();
    *out = found;
    return S_OK;
}

ULONG STDMETHODCALLTYPE AggregatableObject::InnerUnknown::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&object.referenceCount));
}

ULONG STDMETHODCALLTYPE AggregatableObject::InnerUnknown::Release()
{
    LONG count = InterlockedDecrement(&object.referenceCount);
    if (count == 0) delete &object;
    return static_cast<ULONG>(count);
}
