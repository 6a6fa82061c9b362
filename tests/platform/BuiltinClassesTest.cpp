// The classes the native runtime makes itself: lookup by class identifier and
// the aggregation rules every built-in class follows.
#ifndef _WIN32
#include "posix/BuiltinClasses.h"

#include "platform/dshow.h"
#include "support/ComTesting.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace corvane;

namespace {

void* const garbage = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xDEADBEEF));

// An outer object that only counts, for checking where the inner object's counts go.
class CountingOuter : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    LONG references = 1;
};

struct BuiltinCase {
    const char* name;
    const CLSID* clsid;
    const IID* iid;  // an interface the class answers
};

const BuiltinCase builtins[] = {
    {"memory allocator", &CLSID_MemoryAllocator, &IID_IMemAllocator},
    {"seeking pass-through", &CLSID_SeekingPassThru, &IID_IMediaSeeking},
    {"filter mapper", &CLSID_FilterMapper2, &IID_IFilterMapper2},
    {"older filter mapper", &CLSID_FilterMapper, &IID_IFilterMapper},
};

// A class identifier that no built-in class has.
constexpr CLSID unknownClass = {0x6B8E4C1F, 0x3F0D, 0x4E6B, {0x9A, 0x2C, 0x71, 0xD5, 0xE0, 0xB4, 0xF8, 0x93}};

TEST(BuiltinClassesTest, EachBuiltinClassIsMadeWithOneReferenceAndAnswersItsInterface)
{
    for (const BuiltinCase& c : builtins) {
        void* out = garbage;
        ASSERT_EQ(S_OK, CreateBuiltinObject(*c.clsid, nullptr, *c.iid, &out)) << c.name;
        ASSERT_NE(nullptr, out) << c.name;
        auto* object = static_cast<IUnknown*>(out);
        EXPECT_EQ(1u, RefCount(object)) << c.name;
        CheckInterface(object, IID_IUnknown, true);
        CheckInterface(object, IID_IPin, false);
        EXPECT_EQ(0u, object->Release()) << c.name;
    }
}

TEST(BuiltinClassesTest, AnUnknownClassIsNotRegistered)
{
    void* out = garbage;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CreateBuiltinObject(unknownClass, nullptr, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, CreateBuiltinObject(CLSID_MemoryAllocator, nullptr, IID_IMemAllocator, nullptr));
}

TEST(BuiltinClassesTest, AnUnansweredInterfaceFailsAndLeavesNothingBehind)
{
    void* out = garbage;
    EXPECT_EQ(E_NOINTERFACE, CreateBuiltinObject(CLSID_MemoryAllocator, nullptr, IID_IPin, &out));
    EXPECT_EQ(nullptr, out);  // the leak sanitizer checks the object was deleted
}

TEST(BuiltinClassesTest, AnAggregatedObjectIsAskedForIUnknownOnlyAndCountsOnItsOuterObject)
{
    for (const BuiltinCase& c : builtins) {
        CountingOuter outer;
        void* out = garbage;
        EXPECT_EQ(CLASS_E_NOAGGREGATION, CreateBuiltinObject(*c.clsid, &outer, *c.iid, &out)) << c.name;
        EXPECT_EQ(nullptr, out) << c.name;

        ASSERT_EQ(S_OK, CreateBuiltinObject(*c.clsid, &outer, IID_IUnknown, &out)) << c.name;
        auto* inner = static_cast<IUnknown*>(out);
        EXPECT_EQ(1, outer.references) << "the inner identity has its own count";

        void* face = nullptr;
        ASSERT_EQ(S_OK, inner->QueryInterface(*c.iid, &face)) << c.name;
        EXPECT_EQ(2, outer.references) << c.name;
        // The interface's own QueryInterface goes to the outer object, which answers nothing here.
        void* back = garbage;
        EXPECT_EQ(E_NOINTERFACE, static_cast<IUnknown*>(face)->QueryInterface(*c.iid, &back)) << c.name;
        static_cast<IUnknown*>(face)->Release();
        EXPECT_EQ(1, outer.references) << c.name;

        EXPECT_EQ(0u, inner->Release()) << c.name;
    }
}

}  // namespace
#endif
