// The common COM object base: the non-delegating IUnknown that makes aggregation work.
#pragma once

#include "base/CountedObject.h"
#include "platform/com.h"

namespace corvane {

// The object's own IUnknown, distinct from the IUnknown methods of the interfaces it
// exposes (those forward to the owner, which is the outer object when aggregated).
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// Base of the module's aggregatable COM objects. Created with a reference count of 0;
// the creator takes the first reference; the last NonDelegatingRelease deletes the
// object through its virtual destructor. Every interface a derived class exposes
// answers QueryInterface, AddRef and Release by forwarding to Owner().
// Any thread: the reference count changes only with interlocked operations.
class ComObjectBase : public CountedObject, public INonDelegatingUnknown {
public:
    // name is accepted for diagnostics and not kept; outer is the aggregating object, or null.
    ComObjectBase(const WCHAR* name, IUnknown* outer);
    ComObjectBase(const ComObjectBase&) = delete;
    ComObjectBase& operator=(const ComObjectBase&) = delete;

    // IUnknown answers with NonDelegatingUnknown(); every other interface is refused
    // with E_NOINTERFACE. Derived classes add theirs and fall back to this one.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Returns the new count (at least 1).
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    // Returns the new count; at 0 the object deletes itself and 0 is returned.
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
    virtual ~ComObjectBase();

    // The controlling IUnknown: the outer object when aggregated, else NonDelegatingUnknown(). Not counted.
    IUnknown* Owner() const { return owner; }
    // The object's own identity as a COM-callable IUnknown whose methods are the non-delegating ones.
    IUnknown* NonDelegatingUnknown() { return &identity; }

private:
    // A plain IUnknown face for the non-delegating methods, so that the identity can
    // be handed out and called like any other interface pointer.
    class Identity final : public IUnknown {
    public:
        explicit Identity(ComObjectBase& object) : object(object) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
        {
            return object.NonDelegatingQueryInterface(riid, ppv);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return object.NonDelegatingAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return object.NonDelegatingRelease(); }

    private:
        ComObjectBase& object;
    };

    IUnknown* owner;
    LONG volatile referenceCount;
    Identity identity;
};

// Hands out an interface pointer: E_POINTER for a null ppv; otherwise stores pointer
// in *ppv, calls AddRef through that same interface and returns S_OK.
HRESULT GetInterface(IUnknown* pointer, void** ppv);

}  // namespace corvane
