// Native COM activation: initialisation per thread, built-in classes, servers
// found through the registry store and loaded with dlopen, and their unloading.
#include "platform/com.h"
#include "platform/dshow.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "posix/ComActivation.h"

#include "InprocTestServer.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>

using namespace corvane;

namespace {

// With RTLD_NOLOAD, dlopen only hands back a handle when the library is already mapped and never
// loads it. That handle still adds a reference, so dlclose must balance it; otherwise the check
// itself would keep the server loaded and the unload expectations could not pass.
bool LibraryLoaded(const char* path)
{
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// Writes the path as the default value of the given key under HKEY_CLASSES_ROOT. An ASSERT failure
// here only returns from this helper, and the calling test goes on.
void RegisterServer(const char* clsidKey, const std::string& path)
{
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, clsidKey, REG_SZ, path.c_str(), 0));
}

// Looks up the module holding CoTaskMemAlloc and returns its file path. This gives a real shared
// library for the case that expects CO_E_ERRORINDLL because the library has no DllGetClassObject.
std::string PlatformLibraryPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(ModuleFromAddress(reinterpret_cast<const void*>(&CoTaskMemAlloc)), path, MAX_PATH);
    return path;
}

// Every TEST_F runs on a thread that SetUp has initialised. TearDown frees unused libraries before
// uninitialising, so a server loaded by one test is not still mapped when the next test calls
// LibraryLoaded.
class ComActivationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, CoInitialize(nullptr)); }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Its Directory() and Path() supply the missing-file path and the not-a-library file in
    // ReportsServersThatCannotBeUsed.
    TempRegistry registry;
};

// The first call counts and the second returns S_FALSE. Asking for the other model is refused and
// adds no count: after two CoUninitialize calls the thread is free again and may take the
// multithreaded model.
TEST(ComInitialisation, CountsPerThreadAndRefusesTheOtherModel)
{
    // The thread is fresh and the TEST has no fixture, so this thread starts with no COM state.
    std::thread([] {
        EXPECT_EQ(S_OK, CoInitialize(nullptr));
        EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED)) << "fully uninitialised, any model again";
        CoUninitialize();
    }).join();
}

TEST(ComInitialisation, CreatingWithoutInitialisingFailsAndClearsTheOutPointer)
{
    std::thread([] {
        // The pointer aims at itself as a non-null sentinel, so the test can see that the failing
        // call wrote nullptr.
        void* object = &object;
        EXPECT_EQ(CO_E_NOTINITIALIZED,
                  CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator, &object));
        EXPECT_EQ(nullptr, object);
        EXPECT_EQ(CO_E_NOTINITIALIZED,
                  CoGetClassObject(CLSID_MemoryAllocator, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object));
    }).join();
}

TEST(ComInitialisation, AThreadInTheMultithreadedModelLetsUninitialisedThreadsCreate)
{
    // While this thread is in the multithreaded model, the spawned thread below creates an object
    // without calling CoInitialize. The previous test shows that an uninitialised thread fails
    // when no such thread exists.
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::thread([] {
        IUnknown* object = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(&object)));
        if (object != nullptr) object->Release();
    }).join();
    CoUninitialize();
}

TEST_F(ComActivationTest, CreatesABuiltInClassWithoutAnyRegistration)
{
    IMemAllocator* allocator = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                     reinterpret_cast<void**>(&allocator)));
    ASSERT_NE(nullptr, allocator);
    // A count of 0 shows the caller held the only reference to the built-in object.
    EXPECT_EQ(0u, allocator->Release());
}

TEST_F(ComActivationTest, AnUnregisteredClassIsNotRegistered)
{
    void* object = &object;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);
    object = &object;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
}

// Blocking turns a built-in class into REGDB_E_CLASSNOTREG. Unblocking before the second call
// makes creation succeed again.
TEST_F(ComActivationTest, ABlockedBuiltInClassIsNotRegisteredUntilUnblocked)
{
    ComActivation::SetClassBlocked(CLSID_FilterMapper2, true);
    void* object = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    ComActivation::SetClassBlocked(CLSID_FilterMapper2, false);
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    static_cast<IUnknown*>(object)->Release();
}

// The server's DllCanUnloadNow answers S_FALSE while its liveObjects count is non-zero. The first
// CoFreeUnusedLibraries must therefore keep the library; once the last Release drops the count to
// 0, it unloads.
TEST_F(ComActivationTest, LoadsTheRegisteredServerAndUnloadsItOnceNothingOfItLives)
{
    RegisterServer(testServerKey, TEST_SERVER_PATH);
    ITestValue* object = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestValue,
                                     reinterpret_cast<void**>(&object)));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(testValue, object->Value());
    EXPECT_TRUE(LibraryLoaded(TEST_SERVER_PATH));

    CoFreeUnusedLibraries();
    EXPECT_TRUE(LibraryLoaded(TEST_SERVER_PATH)) << "an object of the library is still alive";

    EXPECT_EQ(0u, object->Release());
    CoFreeUnusedLibraries();
    EXPECT_FALSE(LibraryLoaded(TEST_SERVER_PATH));
}

TEST_F(ComActivationTest, HandsOutTheRegisteredServersClassFactory)
{
    RegisterServer(testServerKey, TEST_SERVER_PATH);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    ITestValue* object = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITestValue, reinterpret_cast<void**>(&object)));
    EXPECT_EQ(testValue, object->Value());
    object->Release();
    factory->Release();
}

// Both counts reach 0, so activation keeps no reference of its own to the built-in factory or the
// object.
TEST_F(ComActivationTest, HandsOutAFactoryForABuiltInClass)
{
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_MemoryAllocator, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    IMemAllocator* allocator = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IMemAllocator, reinterpret_cast<void**>(&allocator)));
    EXPECT_EQ(0u, allocator->Release());
    EXPECT_EQ(0u, factory->Release());
}

// Each case writes its path over the same InprocServer32 value, so every iteration activates
// against only that one path.
TEST_F(ComActivationTest, ReportsServersThatCannotBeUsed)
{
    struct Case {
        const char* what;
        std::string path;
        HRESULT expected;
    } cases[] = {
        {"a file that does not exist", registry.Directory() + "/missing.so", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"a file that is no library", registry.Path(), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"a library without DllGetClassObject", PlatformLibraryPath(), CO_E_ERRORINDLL},
    };
    for (const Case& c : cases) {
        RegisterServer(testServerKey, c.path);
        void* object = &object;
        EXPECT_EQ(c.expected, CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object))
            << c.what;
        EXPECT_EQ(nullptr, object) << c.what;
    }
}

// TestObject::QueryInterface refuses IID_IClassFactory. The server's CreateInstance then releases
// its only reference, liveObjects returns to 0, and the library can be freed at once.
TEST_F(ComActivationTest, AnInterfaceTheServersObjectLacksIsRefusedAndLeavesNothingAlive)
{
    RegisterServer(testServerKey, TEST_SERVER_PATH);
    void* object = &object;
    EXPECT_EQ(E_NOINTERFACE,
              CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(LibraryLoaded(TEST_SERVER_PATH));
}

}  // namespace
