// Reference counting and the non-delegating IUnknown shared by the native runtime
// objects, which COM allows to be aggregated into an outer object.
#pragma once

#include "posix/com.h"

#include <new>

// Base of a runtime object. Created with a count of 0; Create() takes the first
// reference for the caller. The interfaces a derived class exposes answer
// QueryInterface, AddRef and Release through Owner(), which is the outer object
// when aggregated and the object's own identity otherwise.
// Any thread: the count changes only with interlocked operations.
class AggregatableObject {
public:
    AggregatableObject(const AggregatableObject&) = delete;
    AggregatableObject& operator=(const AggregatableObject&) = delete;

    // Hands out a newly made object as iid through its own identity. An aggregated
    // object can only be asked for IUnknown (CLASS_E_NOAGGREGATION otherwise, the
    // object is not made). A failed request deletes the object; *out is null then.
    template <typename T, typename... Args>
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out, Args&&... args)
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (outer != nullptr && !IsEqualGUID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T(outer, static_cast<Args&&>(args)...);
        if (object == nullptr) return E_OUTOFMEMORY;
        return object->HandOut(iid, out);
    }

    // The object's identity: an IUnknown whose methods are the non-delegating ones.
    IUnknown* Identity() { return &identity; }

protected:
    explicit AggregatableObject(IUnknown* outer);
    virtual ~AggregatableObject() = default;

    // The interface iid of the derived object, other than IUnknown, or null when it has none.
    virtual void* FindInterface(REFIID iid) = 0;

    // The controlling IUnknown (not counted).
    IUnknown* Owner() const { return owner; }

private:
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(AggregatableObject& object) : object(object) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;

    private:
        AggregatableObject& object;
    };

    HRESULT HandOut(REFIID iid, void** out);

    IUnknown* owner;
    LONG volatile referenceCount = 0;
    InnerUnknown identity;
};
