// Helpers for testing COM objects: interface checks that report the caller's line,
// reference-count probes, and a fixture that checks no module object outlives a test.
#pragma once

#include "platform/com.h"

#include <gtest/gtest.h>

namespace corvane {

// Queries object for iid and expects S_OK with a non-null pointer when supported,
// E_NOINTERFACE with null written otherwise. Failures name the calling line.
void CheckInterface(IUnknown* object, REFIID iid, bool supported, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE());

// The object's current reference count, read by taking and dropping one reference.
ULONG RefCount(IUnknown* object);

// Queries object for iid and returns the pointer as T* (null on failure); the reference is the caller's.
template <typename T>
T* QueryAs(IUnknown* object, REFIID iid)
{
    void* out = nullptr;
    if (FAILED(object->QueryInterface(iid, &out))) return nullptr;
    return static_cast<T*>(out);
}

// Fixture for tests of module objects: the live-object count must be back where it
// was when the test ends.
class LiveObjectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    LONG liveAtStart = 0;
};

}  // namespace corvane
