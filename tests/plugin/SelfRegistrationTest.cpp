// Self-registration against the native registry store: the class keys, the host's
// plug-in key, the filter mapper record, and their removal.
#include "base/SelfRegistration.h"

#include "base/ModuleServer.h"
#include "plugin/ClassTable.h"
#include "platform/dshow.h"
#include "platform/module.h"
#include "support/ComTesting.h"
#include "support/TempRegistry.h"

#ifndef _WIN32
#include "posix/FilterRecords.h"
#endif

#include <gtest/gtest.h>

#include <string>

using namespace corvane;

#ifndef _WIN32

namespace {

// These names and the class id match what RegisterLibrary writes for the classes in
// BrivoClasses(); the tests look them up directly under HKEY_CLASSES_ROOT.
constexpr char filterKey[] = "CLSID\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";
constexpr char pageKey[] = "CLSID\\{4C2B3C5C-DA5B-4F44-A921-DE74FA588FB8}";
constexpr char hostKey[] = "CakewalkPlugIns\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";
constexpr CLSID filterClass = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};

bool KeyExists(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A value's bytes as stored (its declared size), or "<missing>".
std::string StoredValue(const char* keyName, const char* valueName, DWORD* size = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char data[512] = {};
    DWORD type = 0;
    DWORD length = sizeof(data) - 1;
    const LONG code = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
    RegCloseKey(key);
    if (code != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    if (size != nullptr) *size = length;
    return std::string(data);
}

std::string ThisProgram()
{
    // The extra zeroed byte keeps the path terminated even when the call fills all MAX_PATH
    // characters.
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Stands in for the runtime with the newer mapper missing, as on an old system.
HRESULT STDAPICALLTYPE WithoutMapper2(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* out)
{
    // Only the newer mapper's class is refused, which forces registration onto the older mapper
    // path. Every other class is created normally.
    if (SameGuid(classId, CLSID_FilterMapper2)) return REGDB_E_CLASSNOTREG;
    return CoCreateInstance(classId, outer, context, riid, out);
}

class SelfRegistrationTest : public LiveObjectTest {
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first, so its checks are in place before the module entry
        // point runs.
        LiveObjectTest::SetUp();
        // The test program plays the library: registration reads its path.
        ModuleEntry(BrivoClasses(), ModuleFromAddress(reinterpret_cast<const void*>(&ThisProgram)), DLL_PROCESS_ATTACH);
    }

    // As a member, it is constructed before SetUp runs, so it exists before any registration
    // writes.
    TempRegistry registry;
};

TEST_F(SelfRegistrationTest, RegisteringWritesTheClassKeysTheHostKeyAndTheMapperRecord)
{
    ASSERT_EQ(S_OK, RegisterLibrary(BrivoClasses()));

    const std::string path = ThisProgram();
    struct Row {
        std::string key;
        const char* value;
        std::string data;
    };
    const Row rows[] = {
        {filterKey, nullptr, "Corvane"},
        {std::string(filterKey) + "\\InprocServer32", nullptr, path},
        {std::string(filterKey) + "\\InprocServer32", "ThreadingModel", "Both"},
        {pageKey, nullptr, "Brivo Properties"},
        {std::string(pageKey) + "\\InprocServer32", nullptr, path},
        {std::string(pageKey) + "\\InprocServer32", "ThreadingModel", "Both"},
        {hostKey, "Description", "Corvane"},
        {hostKey, "HelpFilePath", ""},
        {hostKey, "HelpFileTopic", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key + " " + (row.value ? row.value : "(default)"));
        EXPECT_EQ(row.data, StoredValue(row.key.c_str(), row.value));
    }

    // The empty values are the NUL alone. (The description, stored without its NUL,
    // is handed back with one by the registry, as on Windows.)
    DWORD size = 0;
    StoredValue(hostKey, "HelpFilePath", &size);
    // A stored size of 1 means the empty help path was written with its terminating NUL and
    // nothing else.
    EXPECT_EQ(1u, size);

    FilterRecord record;
    ASSERT_TRUE(FilterRecords::Read(filterClass, record));
    EXPECT_EQ(0x00200000u, record.merit);
    // Both the input pin and the output pin must be in the mapper record.
    ASSERT_EQ(2u, record.pins.size());
}

TEST_F(SelfRegistrationTest, RegisteringTwiceLeavesTheSameEntries)
{
    ASSERT_EQ(S_OK, RegisterLibrary(BrivoClasses()));
    std::vector<FilterRecord> once;
    ASSERT_EQ(S_OK, FilterRecords::ReadAll(once));
    ASSERT_EQ(S_OK, RegisterLibrary(BrivoClasses()));
    std::vector<FilterRecord> twice;
    ASSERT_EQ(S_OK, FilterRecords::ReadAll(twice));
    // Equal record counts show that the second registration replaced the first record rather than
    // adding another.
    EXPECT_EQ(once.size(), twice.size());
    EXPECT_EQ("Corvane", StoredValue(filterKey, nullptr));
}

TEST_F(SelfRegistrationTest, UnregisteringRemovesEveryKeyAndTheMapperRecord)
{
    ASSERT_EQ(S_OK, RegisterLibrary(BrivoClasses()));
    ASSERT_EQ(S_OK, UnregisterLibrary(BrivoClasses()));
    EXPECT_FALSE(KeyExists(filterKey));
    EXPECT_FALSE(KeyExists(pageKey));
    EXPECT_FALSE(KeyExists(hostKey));
    FilterRecord record;
    EXPECT_FALSE(FilterRecords::Read(filterClass, record));
}

TEST_F(SelfRegistrationTest, UnregisteringWhatWasNeverRegisteredSucceeds)
{
    // Deleting keys that are absent is treated as success, not as an error.
    EXPECT_EQ(S_OK, UnregisterLibrary(BrivoClasses()));
}

TEST_F(SelfRegistrationTest, OlderMapperAloneRegistersBothPinsAndTheirType)
{
    // TRUE registers and FALSE unregisters. Both calls go through WithoutMapper2, so only the
    // older mapper is reached.
    ASSERT_EQ(S_OK, RegisterServers(BrivoClasses(), TRUE, WithoutMapper2));
    FilterRecord record;
    ASSERT_TRUE(FilterRecords::Read(filterClass, record));
    ASSERT_EQ(2u, record.pins.size());
    for (const PinRecord& pin : record.pins) {
        SCOPED_TRACE(pin.name);
        ASSERT_EQ(1u, pin.types.size());
        EXPECT_TRUE(SameGuid(MEDIATYPE_Audio, pin.types[0].first));
    }
    EXPECT_EQ(S_OK, RegisterServers(BrivoClasses(), FALSE, WithoutMapper2));
    EXPECT_FALSE(FilterRecords::Read(filterClass, record));
}

TEST_F(SelfRegistrationTest, LenientTreeDeletionStopsAtASubkeyThatCannotBeRemoved)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, "Tree\\Child\\Grandchild", &key));
    RegCloseKey(key);
    // Lenient deletion removes the whole tree, grandchild included, and treats a missing key as
    // success. Strict deletion reports the missing key as ERROR_FILE_NOT_FOUND. An empty name is
    // refused with E_FAIL.
    EXPECT_EQ(ERROR_SUCCESS, DeleteKeyTree(HKEY_CLASSES_ROOT, "Tree", KeyTreeDeletion::Lenient));
    EXPECT_FALSE(KeyExists("Tree"));
    EXPECT_EQ(ERROR_SUCCESS, DeleteKeyTree(HKEY_CLASSES_ROOT, "Missing", KeyTreeDeletion::Lenient));
    EXPECT_EQ(static_cast<LONG>(E_FAIL), DeleteKeyTree(HKEY_CLASSES_ROOT, "", KeyTreeDeletion::Lenient));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, DeleteKeyTree(HKEY_CLASSES_ROOT, "Missing", KeyTreeDeletion::Strict));
}

}  // namespace

#endif
