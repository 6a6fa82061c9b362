// A stand-in for the filter that owns an automation object: it answers the
// automation object's forwarded QueryInterface the way the filter does.
#include "support/FakeAutomationOwner.h"

namespace corvane {

// The owner passes itself, so the automation object forwards its QueryInterface calls to this
// object.
FakeAutomationOwner::FakeAutomationOwner(const ParamTable& table) { CreateParamAutomation(&automation, this, table); }

FakeAutomationOwner::~FakeAutomationOwner()
{
    // The release happens only when creation left a non-null pointer.
    if (automation != nullptr) automation->Release();
}

HRESULT STDMETHODCALLTYPE FakeAutomationOwner::QueryInterface(REFIID riid, void** ppv)
{
    // The call is counted before the null check, so even calls with a null `ppv` show up in
    // Queries.
    ++queries;
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (SameGuid(riid, IID_IUnknown)) {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    // All four interfaces come from the one automation pointer, and the reference is taken on the
    // automation object. Releasing any of them therefore goes to the automation object, not to
    // this owner's count.
    if (SameGuid(riid, IID_IMediaParams)) *ppv = static_cast<IMediaParams*>(automation);
    else if (SameGuid(riid, IID_IMediaParamInfo)) *ppv = static_cast<IMediaParamInfo*>(automation);
    else if (SameGuid(riid, IID_ISetParamUiCallback)) *ppv = static_cast<ISetParamUiCallback*>(automation);
    else if (SameGuid(riid, IID_IParamUiCallback)) *ppv = static_cast<IParamUiCallback*>(automation);
    else return E_NOINTERFACE;
    automation->AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FakeAutomationOwner::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE FakeAutomationOwner::Release() { return static_cast<ULONG>(--references); }

}  // namespace corvane
