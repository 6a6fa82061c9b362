// Helpers for testing COM objects.
#include "support/ComTesting.h"

#include "base/CountedObject.h"

#include <cstdint>

namespace corvane {

void CheckInterface(IUnknown* object, REFIID iid, bool supported, const char* file, int line)
{
    ::testing::ScopedTrace trace(file, line, "CheckInterface");
    // A non-null value is written first, so the unsupported branch can show that QueryInterface
    // wrote null itself.
    void* out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xDEADBEEF));
    const HRESULT hr = object->QueryInterface(iid, &out);
    if (supported) {
        EXPECT_EQ(S_OK, hr);
        // The ASSERT stops before Release when the pointer is null.
        ASSERT_NE(nullptr, out);
        static_cast<IUnknown*>(out)->Release();
    } else {
        EXPECT_EQ(E_NOINTERFACE, hr);
        EXPECT_EQ(nullptr, out);
    }
}

ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    // This returns the count from before the AddRef, as reported by the object's own Release.
    return object->Release();
}

void LiveObjectTest::SetUp() { liveAtStart = LiveObjectCount(); }

// A module object created by the test and not released shows up here as a higher count.
void LiveObjectTest::TearDown() { EXPECT_EQ(liveAtStart, LiveObjectCount()) << "module objects outlived the test"; }

}  // namespace corvane
