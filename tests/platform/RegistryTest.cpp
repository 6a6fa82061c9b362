// Registry semantics the product relies on, checked the same way against the
// native store and (under Wine) against the real registry.
#include "platform/registry.h"

#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Every test works below this key of HKEY_CURRENT_USER and removes it afterwards.
constexpr const char* scratch = "Software\\Corvane registry tests";

void DeleteTree(HKEY parent, const std::string& name)
{
    HKEY key = nullptr;
    // A key that cannot be opened, for example one already gone, is left alone and counts as
    // deleted.
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    char child[256];
    DWORD length = sizeof child;
    // Index 0 is enumerated every time: each child found there is deleted before the next call, so
    // the next remaining child moves into that slot.
    while (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        DeleteTree(key, child);
        // The length is in and out: the call overwrites it with the name's length, so it must be
        // set back to the buffer size before the next enumeration.
        length = sizeof child;
    }
    // The handle is released first, and the emptied key is then deleted by name through its
    // parent.
    RegCloseKey(key);
    RegDeleteKeyA(parent, name.c_str());
}

// The fixture gives each test a fresh key under HKEY_CURRENT_USER, reachable through `base`, and
// removes it with everything below it when the test ends.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Leftovers from an interrupted run are cleared first, so a test expecting a new key, such
        // as the one checking REG_CREATED_NEW_KEY, really finds none.
        DeleteTree(HKEY_CURRENT_USER, scratch);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, scratch, &base));
    }
    void TearDown() override
    {
        // `base` is closed before the tree goes, so no handle of the fixture's own stays on a key
        // being deleted.
        RegCloseKey(base);
        DeleteTree(HKEY_CURRENT_USER, scratch);
    }

    // The path is relative to `base`, and any failure to open it, not only a missing key, counts
    // as absent.
    bool Exists(const char* path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(base, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // Lists `key`'s subkeys by rising index until a call fails. An ending other than
    // ERROR_NO_MORE_ITEMS is flagged but still returns the names gathered so far.
    std::vector<std::string> Subkeys(HKEY key)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = sizeof name;
            LONG result = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result != ERROR_SUCCESS) {
                EXPECT_EQ(ERROR_NO_MORE_ITEMS, result);
                return names;
            }
            // On success the length comes back without the NUL, so "MixedCase" must report 9.
            EXPECT_EQ(std::strlen(name), length);
            names.emplace_back(name);
        }
    }

    TempRegistry registry;
    // Null until SetUp creates the scratch key; every test uses it as the parent for its relative
    // paths.
    HKEY base = nullptr;
};

TEST_F(RegistryTest, CreateKeyMakesTheWholePathAndReportsWhetherItWasNew)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // One call creates A, A\B and A\B\C, and the disposition reports the new leaf.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(base, "A\\B\\C", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                             nullptr, &key, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    RegCloseKey(key);
    EXPECT_TRUE(Exists("A"));
    EXPECT_TRUE(Exists("A\\B"));

    // The same path a second time opens the key that now exists rather than failing.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(base, "A\\B\\C", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                             nullptr, &key, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
    RegCloseKey(key);
}

TEST_F(RegistryTest, OpeningAMissingKeyFailsWithFileNotFoundAndClearsTheHandle)
{
    // The handle starts non-null, pointing at itself, so the check below can see that the failed
    // open wrote nullptr.
    HKEY key = reinterpret_cast<HKEY>(&key);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(base, "Missing", 0, KEY_READ, &key));
    EXPECT_EQ(nullptr, key);
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCaseButKeepTheCaseTheyWereCreatedWith)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(base, "MixedCase", &key));
    const BYTE both[] = "Both";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, both, sizeof both));
    RegCloseKey(key);

    // The key is opened with an all-capitals spelling and the value read with an all-lowercase
    // one.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(base, "MIXEDCASE", 0, KEY_READ, &key));
    char text[16] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(key, "threadingmodel", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_STREQ("Both", text);
    RegCloseKey(key);

    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(base, "mixedcase", &key));  // the same key, not a second one
    RegCloseKey(key);
    // Enumeration returns the spelling from the first creation, not the later lowercase one.
    EXPECT_EQ(std::vector<std::string>{"MixedCase"}, Subkeys(base));
}

TEST_F(RegistryTest, ValuesReadBackWithTheirTypeAndBytes)
{
    const DWORD one = 1;
    const BYTE binary[] = {0, 1, 0, 2};
    struct Case {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
        DWORD readSize;  // what a query reports
    } cases[] = {
        // A string stored without its NUL is read with one, and the size counts it.
        {"Description", REG_SZ, "Corvane", 7, 8},
        {"HelpFilePath", REG_SZ, "", 1, 1},        // the NUL alone
        {"ThreadingModel", REG_SZ, "Both", 5, 5},  // with its NUL
        {"EmptyString", REG_SZ, "", 0, 0},         // nothing at all
        {"Merit", REG_DWORD, &one, 4, 4},
        {"FilterData", REG_BINARY, binary, 4, 4},  // NULs inside binary data stay as they are
        {"Empty", REG_BINARY, nullptr, 0, 0},
    };
    for (const Case& c : cases)
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(base, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size))
            << c.name;

    for (const Case& c : cases) {
        // 99 is not one of the tested types, so the check below proves the query wrote the type.
        DWORD type = 99;
        DWORD size = 0;
        // With no buffer, the query reports only the size a read would need.
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(base, c.name, nullptr, &type, nullptr, &size)) << c.name;
        EXPECT_EQ(c.type, type) << c.name;
        EXPECT_EQ(c.readSize, size) << c.name;

        BYTE data[32];
        // 0xEE fills the buffer so the check after the comparison can catch any byte written past
        // readSize.
        std::memset(data, 0xEE, sizeof data);
        size = sizeof data;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(base, c.name, nullptr, nullptr, data, &size)) << c.name;
        EXPECT_EQ(c.readSize, size) << c.name;
        // The guard keeps memcmp from being handed the null data of the "Empty" case.
        if (c.size > 0) {
            // The strings' literals carry the NUL a query adds.
            EXPECT_EQ(0, std::memcmp(c.data, data, c.readSize)) << c.name;
        }
        EXPECT_EQ(0xEE, data[c.readSize]) << c.name << ": nothing written past the value";
    }
}

TEST_F(RegistryTest, AStringStoredWithoutItsNulNeedsRoomForOneWhenRead)
{
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(base, "Description", 0, REG_SZ, reinterpret_cast<const BYTE*>("Corvane"), 7));
    char text[8];
    // The buffer holds exactly the 7 stored bytes, one short of what the read needs.
    DWORD size = 7;
    EXPECT_EQ(ERROR_MORE_DATA,
              RegQueryValueExA(base, "Description", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_EQ(8u, size);
    // The failed query left 8 in `size`, so reusing it lets the whole 8-byte buffer take the
    // string and its NUL.
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(base, "Description", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_STREQ("Corvane", text);
}

TEST_F(RegistryTest, AQueryIntoATooSmallBufferReportsMoreDataAndTheSizeNeeded)
{
    const BYTE both[] = "Both";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(base, "ThreadingModel", 0, REG_SZ, both, sizeof both));
    BYTE data[4];
    DWORD size = sizeof data;
    // "Both" with its NUL needs 5 bytes, so a 4-byte buffer fails and `size` is set to 5.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(base, "ThreadingModel", nullptr, nullptr, data, &size));
    EXPECT_EQ(5u, size);
}

TEST_F(RegistryTest, QueryingAMissingValueFailsWithFileNotFound)
{
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(base, "Missing", nullptr, nullptr, nullptr, &size));
    // A null value name stands for the key's default value.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(base, nullptr, nullptr, nullptr, nullptr, &size))
        << "a key starts without a default value";
}

TEST_F(RegistryTest, SetValueWritesTheDefaultValueOfASubkeyWithItsNul)
{
    // The subkey path is created by this call, and the string's whole length plus its NUL is
    // stored as the default value.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(base, "CLSID\\{X}", REG_SZ, "Corvane", 3));  // the size is not used
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(base, "CLSID\\{X}", 0, KEY_READ, &key));
    char text[16] = {};
    DWORD type = 0;
    DWORD size = sizeof text;
    // An empty value name reaches the same default value that RegSetValueA wrote.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(8u, size);  // "Corvane" and its NUL
    EXPECT_STREQ("Corvane", text);
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratingSubkeysListsEachOnceAndThenReportsNoMoreItems)
{
    for (const char* name : {"Pins", "Instance", "InprocServer32"}) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(base, name, &key));
        RegCloseKey(key);
    }
    // Subkeys also checks that the listing ended with ERROR_NO_MORE_ITEMS. Sorting is needed
    // because the order of the listing is not part of what is checked.
    std::vector<std::string> names = Subkeys(base);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"InprocServer32", "Instance", "Pins"}), names);
}

TEST_F(RegistryTest, EnumeratingIntoATooSmallNameBufferReportsMoreData)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(base, "InprocServer32", &key));
    RegCloseKey(key);
    char name[14];  // one short of the name and its NUL
    DWORD length = sizeof name;
    // The 14 characters alone would fit, so this proves that the terminator must fit as well.
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(base, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, DeletingAKeyThatStillHasSubkeysIsRefusedAndChangesNothing)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(base, "Parent\\Child", &key));
    RegCloseKey(key);

    // A key with a child cannot be deleted, which is why DeleteTree removes the children first.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(base, "Parent"));
    EXPECT_TRUE(Exists("Parent\\Child"));

    // Deleting the leaf first and then its parent succeeds.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(base, "Parent\\Child"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(base, "Parent"));
    EXPECT_FALSE(Exists("Parent"));
}

TEST_F(RegistryTest, DeletingAMissingKeyFailsWithFileNotFound)
{
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(base, "Missing"));
    // A missing intermediate key gives the same error as a missing leaf.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(base, "Missing\\Deeper"));
}

TEST_F(RegistryTest, AHandleToADeletedKeyReportsTheKeyDeleted)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(base, "Doomed", &key));
    // `key` stays open while the key is deleted through `base`. Calls made through the stale
    // handle then fail, yet it must still be closed.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(base, "Doomed"));
    DWORD size = 0;
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size));
    const BYTE one = 1;
    EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExA(key, "Value", 0, REG_BINARY, &one, 1));
    RegCloseKey(key);
}

TEST_F(RegistryTest, AKeyOpenedForReadingRefusesWrites)
{
    HKEY key = nullptr;
    // A second handle to the scratch key, with read access only.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, scratch, 0, KEY_READ, &key));
    const BYTE one = 1;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(key, "Value", 0, REG_BINARY, &one, 1));
    RegCloseKey(key);
    DWORD size = 0;
    // The check goes through `base`, which has full access, to prove the refused write stored
    // nothing.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(base, "Value", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, DeletedValuesAreGoneAndDeletingThemAgainFails)
{
    const BYTE one = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(base, "Value", 0, REG_BINARY, &one, 1));
    // The value name's case is ignored on deletion as well, so "VALUE" removes "Value".
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(base, "VALUE"));
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(base, "Value", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(base, "Value"));
}

TEST_F(RegistryTest, EnumeratingValuesGivesEachNameWithItsData)
{
    const DWORD one = 1;
    const BYTE both[] = "Both";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(base, "Merit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(base, "ThreadingModel", 0, REG_SZ, both, sizeof both));
    std::vector<std::string> names;
    // Values are read by rising index until ERROR_NO_MORE_ITEMS. Both length fields are declared
    // inside the loop, so each call gets the full buffer sizes again.
    for (DWORD index = 0;; ++index) {
        char name[32];
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        BYTE data[16];
        DWORD size = sizeof data;
        LONG result = RegEnumValueA(base, index, name, &nameLength, nullptr, &type, data, &size);
        if (result == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(ERROR_SUCCESS, result);
        names.emplace_back(name);
        // The DWORD reads back as 4 bytes and "Both" as 5, counting the NUL it was stored with.
        EXPECT_EQ(type == REG_DWORD ? 4u : 5u, size);
    }
    // The order of enumeration is not checked, only the set of names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"Merit", "ThreadingModel"}), names);
}

}  // namespace
