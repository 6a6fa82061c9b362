// A stand-in for the filter that owns an automation object: it answers the
// automation object's forwarded QueryInterface the way the filter does.
#pragma once

#include "automation/ParamAutomation.h"

namespace corvane {

// Lives on the test's stack: AddRef and Release only count. Creates the
// automation object with itself as the owner and releases it when destroyed.
class FakeAutomationOwner : public IUnknown {
public:
    // The automation object is over `table` (the product's unless given), which
    // must outlive this object.
    explicit FakeAutomationOwner(const ParamTable& table = ParamTable::Product());
    virtual ~FakeAutomationOwner();

    ParamAutomation* ParamSource() const { return automation; }
    // Number of QueryInterface calls that reached this owner.
    int Queries() const { return queries; }
    // References held on this owner (by the automation object among others).
    LONG References() const { return references; }

    // IID_IUnknown gives this object; the four automation interfaces give the
    // automation object's (counted on it); anything else E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

private:
    ParamAutomation* automation = nullptr;
    LONG references = 0;
    int queries = 0;
};

}  // namespace corvane
