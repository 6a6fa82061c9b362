// A concrete filter on FilterBase for tests: an input and an output pin, a call log,
// and a pin set that a test can change.
#pragma once

#include "base/FilterBase.h"
#include "support/TestInputPin.h"
#include "support/TestMediaTypes.h"
#include "support/TestOutputPin.h"

namespace corvane {

// The test filter's class identifier.
extern const CLSID CLSID_TestFilter;

class TestFilter : public FilterBase {
public:
    // Created with a reference count of 0, like every module object.
    explicit TestFilter(IUnknown* outer = nullptr);
    ~TestFilter() override;

    // A new filter with one reference taken (released with Release()).
    static TestFilter* New();

    HRESULT constructionResult = S_OK;
    CallLog log;

private:
    OwnedCriticalSection lock;

public:
    TestInputPin input;
    TestOutputPin output;

    // What PinCount, PinVersion and SetupData answer; PinAt gives null for index
    // vanishedPin, as if that pin had gone.
    int pinCount = 2;
    int vanishedPin = -1;
    LONG pinVersion = 1;
    const FilterRegistration* setup = nullptr;

    int PinCount() override;
    PinBase* PinAt(int index) override;
    LONG PinVersion() override;
    const FilterRegistration* SetupData() override;

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
    // Records "Filter.Pause" and pauses like the base.
    HRESULT STDMETHODCALLTYPE Pause() override;
};

}  // namespace corvane
