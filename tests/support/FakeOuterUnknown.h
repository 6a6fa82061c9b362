// An aggregating outer object for tests: answers IUnknown itself, passes every other
// request to the inner object, and counts its own references.
#pragma once

#include "platform/com.h"

namespace corvane {

// Lives on the test's stack; its count starts at 1 for the test's own reference.
class FakeOuterUnknown final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The inner object's non-delegating IUnknown (not counted), set once it exists.
    IUnknown* inner = nullptr;
    ULONG references = 1;
};

}  // namespace corvane
