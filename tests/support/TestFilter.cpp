// A concrete filter for tests.
#include "support/TestFilter.h"

namespace corvane {

const CLSID CLSID_TestFilter = {0x5EC0B4D1, 0x2F6A, 0x4E31, {0x8C, 0x55, 0x19, 0xA3, 0x70, 0x4B, 0xD2, 0x6E}};

// Both pins share the filter's lock and its log, so filter and pin calls land in one log in call
// order, and either pin can report a construction failure into constructionResult.
TestFilter::TestFilter(IUnknown* outer)
    : FilterBase(nullptr, outer, lock.Get(), CLSID_TestFilter),
      input(this, lock.Get(), &constructionResult, &log),
      output(this, lock.Get(), &constructionResult, &log)
{
}

TestFilter::~TestFilter() = default;

TestFilter* TestFilter::New()
{
    auto* filter = new TestFilter();
    // The constructor leaves the count at 0, so New takes the first reference here and the caller
    // gives it up with Release.
    filter->NonDelegatingAddRef();
    return filter;
}

int TestFilter::PinCount() { return pinCount; }

PinBase* TestFilter::PinAt(int index)
{
    // vanishedPin is checked first, so it can hide pin 0 or 1 while PinCount still counts it; the
    // default of -1 never matches.
    if (index == vanishedPin) return nullptr;
    if (index == 0) return &input;
    if (index == 1) return &output;
    return nullptr;
}

LONG TestFilter::PinVersion() { return pinVersion; }

const FilterRegistration* TestFilter::SetupData() { return setup; }

HRESULT STDMETHODCALLTYPE TestFilter::GetClassID(CLSID* id)
{
    if (id == nullptr) return E_POINTER;
    *id = CLSID_TestFilter;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TestFilter::Pause()
{
    // The entry is logged before the base pauses, so it precedes any pin calls made during that
    // pause.
    log.push_back("Filter.Pause");
    return FilterBase::Pause();
}

}  // namespace corvane
