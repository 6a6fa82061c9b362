// The registry's file store: its text form, what it refuses to read, where it
// lives, and that writers in several stores and processes neither lose changes
// nor leave a half-written file.
#include "platform/registry.h"
#include "posix/RegistryStore.h"
#include "posix/RegistryTree.h"

#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int classesRoot = 0;
constexpr int currentUser = 1;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Sets a REG_SZ value (with its NUL) below HKEY_CURRENT_USER through the store.
LONG SetText(RegistryStore& store, const std::string& key, const std::string& name, const std::string& text)
{
    return store.Update([&](RegistryTree& tree, bool& changed) {
        tree.Root(currentUser).Create(key).SetValue(name, REG_SZ, text + '\0');
        changed = true;
        return ERROR_SUCCESS;
    });
}

std::string GetText(RegistryStore& store, const std::string& key, const std::string& name)
{
    std::string text = "<missing>";
    store.Read([&](const RegistryTree& tree) {
        const RegistryTree::Key* found = tree.Root(currentUser).Find(key);
        const RegistryTree::Value* value = found == nullptr ? nullptr : found->FindValue(name);
        if (value != nullptr) text = value->data.substr(0, value->data.size() - 1);
        return ERROR_SUCCESS;
    });
    return text;
}

std::size_t ValueCount(RegistryStore& store, const std::string& key)
{
    std::size_t count = 0;
    store.Read([&](const RegistryTree& tree) {
        const RegistryTree::Key* found = tree.Root(currentUser).Find(key);
        count = found == nullptr ? 0 : found->values.size();
        return ERROR_SUCCESS;
    });
    return count;
}

TEST(RegistryText, IsAVersionLineThenOneSectionPerKeyWithItsValues)
{
    RegistryTree tree;
    RegistryTree::Key& filter = tree.Root(classesRoot).Create("CLSID").Create("{D279BAC6-EC61-4130-ABA4-23D774846F60}");
    filter.SetValue("", REG_SZ, std::string("Corvane\0", 8));
    filter.Create("InprocServer32").SetValue("ThreadingModel", REG_SZ, std::string("Both\0", 5));
    tree.Root(currentUser).Create("Software").SetValue("Merit", REG_DWORD, std::string("\x00\x00\x20\x00", 4));

    EXPECT_EQ("Corvane registry 1\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{D279BAC6-EC61-4130-ABA4-23D774846F60}]\n"
              "@=sz:\"Corvane%00\"\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{D279BAC6-EC61-4130-ABA4-23D774846F60}\\InprocServer32]\n"
              "\"ThreadingModel\"=sz:\"Both%00\"\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\"Merit\"=dword:\"%00%00 %00\"\n",
              tree.ToText());
}

TEST(RegistryText, ReadsBackEveryNameAndByteItWrote)
{
    RegistryTree tree;
    RegistryTree::Key& odd = tree.Root(currentUser).Create("with \"quotes\", 100% and ]brackets[").Create("K\xC3\xA9y");
    odd.SetValue("", REG_BINARY, std::string("\0\x01\xFF\n\r%\"", 7));
    odd.SetValue("@", REG_SZ, "no NUL");
    odd.SetValue("name with = and \" and \\", 0x12345678, "");
    odd.Create("empty child");

    const std::string text = tree.ToText();
    RegistryTree copy;
    ASSERT_TRUE(RegistryTree::ParseText(text, copy));
    EXPECT_EQ(text, copy.ToText());
    const RegistryTree::Key* key = copy.Find(currentUser, {"WITH \"QUOTES\", 100% AND ]BRACKETS[", "k\xC3\xA9y"});
    ASSERT_NE(nullptr, key);
    ASSERT_EQ(3u, key->values.size());
    EXPECT_EQ(std::string("\0\x01\xFF\n\r%\"", 7), key->FindValue("")->data);
    EXPECT_EQ(REG_SZ, key->FindValue("@")->type);
    EXPECT_EQ(0x12345678u, key->FindValue("name with = and \" and \\")->type);
    EXPECT_NE(nullptr, key->Find("empty child"));
}

TEST(RegistryText, RefusesMalformedTextAndLeavesTheTargetAlone)
{
    const std::string header = "Corvane registry 1\n";
    std::string deep = header + "[HKEY_CURRENT_USER";
    for (int i = 0; i < 513; ++i) deep += "\\k";
    deep += "]\n";
    const std::string longName = header + "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no version line", "[HKEY_CURRENT_USER\\A]\n"},
        {"another version", "Corvane registry 2\n"},
        {"a value before any key", header + "@=sz:\"x\"\n"},
        {"an unknown root", header + "[HKEY_NOWHERE\\A]\n"},
        {"an empty key name", header + "[HKEY_CURRENT_USER\\A\\\\B]\n"},
        {"a backslash inside a key name", header + "[HKEY_CURRENT_USER\\A%5CB]\n"},
        {"a NUL inside a key name", header + "[HKEY_CURRENT_USER\\A%00]\n"},
        {"a key name of 256 bytes", longName},
        {"keys nested 513 deep", deep},
        {"an unclosed section", header + "[HKEY_CURRENT_USER\\A\n"},
        {"a bad escape", header + "[HKEY_CURRENT_USER\\A]\n@=sz:\"%G1\"\n"},
        {"a cut escape", header + "[HKEY_CURRENT_USER\\A]\n@=sz:\"%4\"\n"},
        {"a raw control byte", header + "[HKEY_CURRENT_USER\\A]\n@=sz:\"a\tb\"\n"},
        {"a raw quote", header + "[HKEY_CURRENT_USER\\A]\n@=sz:\"a\"b\"\n"},
        {"an unknown type name", header + "[HKEY_CURRENT_USER\\A]\n@=text:\"x\"\n"},
        {"a type beyond 32 bits", header + "[HKEY_CURRENT_USER\\A]\n@=4294967296:\"x\"\n"},
        {"no type", header + "[HKEY_CURRENT_USER\\A]\n@=\"x\"\n"},
        {"unquoted data", header + "[HKEY_CURRENT_USER\\A]\n@=sz:x\n"},
        {"a value named twice", header + "[HKEY_CURRENT_USER\\A]\n\"v\"=sz:\"1\"\n\"V\"=sz:\"2\"\n"},
        {"a value named twice in two sections of one key",
         header + "[HKEY_CURRENT_USER\\A]\n\"v\"=sz:\"1\"\n[HKEY_CURRENT_USER\\B]\n[hkey_current_user\\a]\n\"V\"=sz:\"2\"\n"},
        {"the default value twice", header + "[HKEY_CURRENT_USER\\A]\n@=sz:\"1\"\n\"x\"=sz:\"\"\n@=dword:\"2\"\n"},
        {"an empty quoted value name", header + "[HKEY_CURRENT_USER\\A]\n\"\"=sz:\"1\"\n"},
        {"a stray line", header + "[HKEY_CURRENT_USER\\A]\nhello\n"},
    };
    for (const Case& c : cases) {
        RegistryTree target;
        target.Root(currentUser).Create("Kept");
        EXPECT_FALSE(RegistryTree::ParseText(c.text, target)) << c.what;
        EXPECT_NE(nullptr, target.Root(currentUser).Find("Kept")) << c.what;
    }
}

TEST(RegistryText, AcceptsEmptyTextCommentsAndWindowsLineEnds)
{
    RegistryTree tree;
    EXPECT_TRUE(RegistryTree::ParseText("", tree));
    EXPECT_TRUE(RegistryTree::ParseText("Corvane registry 1\r\n# comment\r\n\r\n[HKEY_USERS\\A]\r\n@=sz:\"x\"\r\n", tree));
    ASSERT_NE(nullptr, tree.Root(3).Find("A"));
    EXPECT_EQ("x", tree.Root(3).Find("A")->FindValue("")->data);
}

TEST(RegistryStoreLocation, ComesFromTheEnvironmentOrTheUsersConfigurationFolder)
{
    struct Case {
        const char* registry;
        const char* config;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/tmp/a/registry", "/xdg", "/home/ann", "/tmp/a/registry"},
        {nullptr, "/xdg", "/home/ann", "/xdg/corvane/registry"},
        {"", "/xdg", "/home/ann", "/xdg/corvane/registry"},
        {nullptr, "relative", "/home/ann", "/home/ann/.config/corvane/registry"},
        {nullptr, nullptr, "/home/ann", "/home/ann/.config/corvane/registry"},
    };
    const char* names[] = {"CORVANE_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        if (had[i]) saved[i] = value;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.registry, c.config, c.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) ::setenv(names[i], values[i], 1);
            else ::unsetenv(names[i]);
        }
        EXPECT_EQ(c.expected, RegistryStore::DefaultPath());
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) ::setenv(names[i], saved[i].c_str(), 1);
        else ::unsetenv(names[i]);
    }
}

class RegistryStoreTest : public ::testing::Test {
protected:
    TempRegistry registry;
};

TEST_F(RegistryStoreTest, TheFirstWriteCreatesTheStoresFolders)
{
    RegistryStore store(registry.Directory() + "/one/two/registry");
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "text"));
    EXPECT_TRUE(std::filesystem::exists(registry.Directory() + "/one/two/registry"));
}

TEST_F(RegistryStoreTest, TwoStoresOnOneFileSeeEachOthersWrites)
{
    RegistryStore first(registry.Path());
    RegistryStore second(registry.Path());
    ASSERT_EQ(ERROR_SUCCESS, SetText(first, "Key", "Value", "from the first"));
    EXPECT_EQ("from the first", GetText(second, "Key", "Value"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(second, "Key", "Value", "from the second"));
    EXPECT_EQ("from the second", GetText(first, "Key", "Value"));
}

TEST_F(RegistryStoreTest, SavingReplacesTheFileWholeAndLeavesNoTemporaryFileBehind)
{
    RegistryStore store(registry.Path());
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "one"));
    struct stat before;
    ASSERT_EQ(0, ::stat(registry.Path().c_str(), &before));
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "two"));
    struct stat after;
    ASSERT_EQ(0, ::stat(registry.Path().c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one, not the old one rewritten";

    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(registry.Directory()))
        files.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"registry", "registry.lock"}), files);
}

TEST_F(RegistryStoreTest, WritersInTwoProcessesLoseNoChange)
{
    constexpr int writes = 40;
    RegistryStore store(registry.Path());
    pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        RegistryStore own(registry.Path());
        for (int i = 0; i < writes; ++i)
            if (SetText(own, "Shared", "child " + std::to_string(i), "x") != ERROR_SUCCESS) ::_exit(1);
        ::_exit(0);
    }
    for (int i = 0; i < writes; ++i) ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Shared", "parent " + std::to_string(i), "x"));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(static_cast<std::size_t>(2 * writes), ValueCount(store, "Shared"));
}

TEST_F(RegistryStoreTest, AWriterKilledAtAnyMomentLeavesAWellFormedFile)
{
    pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        RegistryStore own(registry.Path());
        for (int i = 0;; ++i) SetText(own, "Growing", "value " + std::to_string(i), std::string(512, 'x'));
    }
    // Let the writer get well under way, then kill it wherever it is.
    RegistryStore store(registry.Path());
    while (ValueCount(store, "Growing") < 20) ::usleep(1000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    RegistryTree tree;
    EXPECT_TRUE(RegistryTree::ParseText(ReadFile(registry.Path()), tree));
    EXPECT_EQ(ERROR_SUCCESS, SetText(store, "Growing", "after", "x")) << "the lock died with the writer";
    for (const auto& entry : std::filesystem::directory_iterator(registry.Directory()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp-"))
            << "the next save removes what the killed writer left";
}

TEST_F(RegistryStoreTest, AValueKeepsTheSizeItWasStoredWith)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, "CakewalkPlugIns", &key));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Description", 0, REG_SZ, reinterpret_cast<const BYTE*>("Corvane"), 7));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "HelpFilePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1));
    RegCloseKey(key);
    EXPECT_EQ("Corvane registry 1\n"
              "[HKEY_CLASSES_ROOT\\CakewalkPlugIns]\n"
              "\"Description\"=sz:\"Corvane\"\n"
              "\"HelpFilePath\"=sz:\"%00\"\n",
              ReadFile(registry.Path()));
}

TEST_F(RegistryStoreTest, AMalformedFileFailsEveryCallAndIsNotOverwritten)
{
    const std::string garbage = "this is not a registry\n\x01\x02";
    WriteFile(registry.Path(), garbage);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_BADDB, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key));
    EXPECT_EQ(nullptr, key);
    EXPECT_EQ(garbage, ReadFile(registry.Path()));
}

TEST_F(RegistryStoreTest, AStoreFileWithoutWritePermissionRefusesChanges)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    ASSERT_EQ(0, ::chmod(registry.Path().c_str(), 0444));
    const std::string before = ReadFile(registry.Path());
    const BYTE one = 1;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(key, "Value", 0, REG_BINARY, &one, 1));
    EXPECT_EQ(before, ReadFile(registry.Path()));
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Value", nullptr, nullptr, nullptr, &size))
        << "reading still works";
    RegCloseKey(key);
}

TEST_F(RegistryStoreTest, ClosingAHandleTwiceOrAnInventedOneIsAnInvalidHandle)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
    DWORD size = 0;
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER)) << "the predefined roots are never closed";
}

} // namespace

namespace {

TEST_F(RegistryStoreTest, AStorePathThatIsASymbolicLinkWritesItsTargetAndLocksBesideIt)
{
    // registry -> shared/real (a link relative to its folder), and the target's folder not made yet.
    const std::string target = registry.Directory() + "/shared/real";
    std::filesystem::remove(registry.Path());
    std::filesystem::create_symlink("shared/real", registry.Path());

    RegistryStore store(registry.Path());
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "one"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "two"));

    EXPECT_TRUE(std::filesystem::is_symlink(registry.Path())) << "the link stays a link";
    EXPECT_EQ("two", GetText(store, "Key", "Value"));
    EXPECT_NE(std::string::npos, ReadFile(target).find("\"Value\"=sz:\"two%00\""));
    EXPECT_TRUE(std::filesystem::exists(target + ".lock"));
    EXPECT_FALSE(std::filesystem::exists(registry.Path() + ".lock")) << "one lock for every name of the file";
}

TEST_F(RegistryStoreTest, AHoldKeepsOtherProcessesWritersOutUntilItIsReleased)
{
    RegistryStore store(registry.Path());
    ASSERT_EQ(ERROR_SUCCESS, store.Hold());
    ASSERT_EQ(ERROR_SUCCESS, store.Hold()) << "holds nest";
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "holder")) << "the holder itself still writes";

    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        RegistryStore own(registry.Path());
        const char started = 's';
        if (::write(ready[1], &started, 1) != 1) ::_exit(2);
        ::_exit(SetText(own, "Key", "Value", "other") == ERROR_SUCCESS ? 0 : 1);
    }
    char started = 0;
    ASSERT_EQ(1, ::read(ready[0], &started, 1));
    ::usleep(100 * 1000);
    EXPECT_EQ(0, ::waitpid(child, nullptr, WNOHANG)) << "the other writer waits";
    store.Release();
    ::usleep(50 * 1000);
    EXPECT_EQ(0, ::waitpid(child, nullptr, WNOHANG)) << "still held once";
    EXPECT_EQ("holder", GetText(store, "Key", "Value"));
    store.Release();

    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ("other", GetText(store, "Key", "Value"));
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
