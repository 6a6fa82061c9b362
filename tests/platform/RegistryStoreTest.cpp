// The registry's file store: its text form, what it refuses to read, where it
// lives, that no other user can plant or change it, and that writers in several
// stores and processes neither lose changes nor leave a half-written file.
#include "platform/com.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "posix/RegistryStore.h"
#include "posix/RegistryTree.h"
#include "posix/StorePath.h"

#include "InprocTestServer.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace {

// Tests the registry's file store at three levels. RegistryTree::ToText and ParseText cover the
// text form. RegistryStore covers path choice, folder creation, whole-file replacement, locking
// across stores and processes, Hold and Release, and refusing unsafe files. The Reg* calls are
// tested on a TempRegistry's file. The helpers SetText, GetText and ValueCount go through the
// store's Update and Read callbacks against HKEY_CURRENT_USER. Tests that run as root make second
// users with OtherUser and plant files those users own; the store must refuse them and name the
// path and the reason. StorePath::OthersMayWrite is also checked directly against group entries.
constexpr int classesRoot = 0;
// These are indices for RegistryTree::Root; the text expected at 683 shows 0 as HKEY_CLASSES_ROOT
// and 1 as HKEY_CURRENT_USER.
constexpr int currentUser = 1;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces the file's whole content.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sets a REG_SZ value (with its NUL) below HKEY_CURRENT_USER through the store.
LONG SetText(RegistryStore& store, const std::string& key, const std::string& name, const std::string& text)
{
    // The callback marks the tree as changed and returns the result, which SetText passes on. The
    // appended NUL is stored as part of the data.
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
        // Drops the last byte, the NUL that SetText stored. A missing key or value leaves
        // "<missing>".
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
        // An absent key counts as 0 values.
        count = found == nullptr ? 0 : found->values.size();
        return ERROR_SUCCESS;
    });
    return count;
}

TEST(RegistryText, IsAVersionLineThenOneSectionPerKeyWithItsValues)
{
    RegistryTree tree;
    // Create returns the child key, so the chained calls build the path one level at a time.
    RegistryTree::Key& filter = tree.Root(classesRoot).Create("CLSID").Create("{D279BAC6-EC61-4130-ABA4-23D774846F60}");
    filter.SetValue("", REG_SZ, std::string("Corvane\0", 8));
    filter.Create("InprocServer32").SetValue("ThreadingModel", REG_SZ, std::string("Both\0", 5));
    // A DWORD is stored as 4 raw bytes; the expected text shows zero bytes as %00 and the byte
    // 0x20 as a space.
    tree.Root(currentUser).Create("Software").SetValue("Merit", REG_DWORD, std::string("\x00\x00\x20\x00", 4));

    // The text is a version line followed by one section per key, including CLSID, which has no
    // values. The default value is written as @, data is quoted with bytes escaped as %XX, and the
    // type appears by name.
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
    // Names and data hold quotes, %, brackets, backslashes, = and non-ASCII bytes, all of which
    // the text form must escape and restore.
    RegistryTree::Key& odd = tree.Root(currentUser).Create("with \"quotes\", 100% and ]brackets[").Create("K\xC3\xA9y");
    odd.SetValue("", REG_BINARY, std::string("\0\x01\xFF\n\r%\"", 7));
    odd.SetValue("@", REG_SZ, "no NUL");
    // A type number with no name, and empty data.
    odd.SetValue("name with = and \" and \\", 0x12345678, "");
    odd.Create("empty child");

    const std::string text = tree.ToText();
    RegistryTree copy;
    ASSERT_TRUE(RegistryTree::ParseText(text, copy));
    // Writing the parsed copy must reproduce the text exactly.
    EXPECT_EQ(text, copy.ToText());
    // The lookup uses a different ASCII case from the one written, so key names compare without
    // regard to ASCII case.
    const RegistryTree::Key* key = copy.Find(currentUser, {"WITH \"QUOTES\", 100% AND ]BRACKETS[", "k\xC3\xA9y"});
    ASSERT_NE(nullptr, key);
    ASSERT_EQ(3u, key->values.size());
    EXPECT_EQ(std::string("\0\x01\xFF\n\r%\"", 7), key->FindValue("")->data);
    EXPECT_EQ(REG_SZ, key->FindValue("@")->type);
    // A value named "@" in quotes stays distinct from the default value.
    EXPECT_EQ(0x12345678u, key->FindValue("name with = and \" and \\")->type);
    EXPECT_NE(nullptr, key->Find("empty child"));
}

TEST(RegistryText, RefusesMalformedTextAndLeavesTheTargetAlone)
{
    const std::string header = "Corvane registry 1\n";
    // Builds a path of 513 nested keys below the root.
    std::string deep = header + "[HKEY_CURRENT_USER";
    for (int i = 0; i < 513; ++i) deep += "\\k";
    deep += "]\n";
    // A single key name of 256 bytes.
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
         header + "[HKEY_CURRENT_USER\\A]\n\"v\"=sz:\"1\"\n[HKEY_CURRENT_USER\\B]\n[hkey_current_user\\a]\n\"V\"=sz:"
                  "\"2\"\n"},
        {"the default value twice", header + "[HKEY_CURRENT_USER\\A]\n@=sz:\"1\"\n\"x\"=sz:\"\"\n@=dword:\"2\"\n"},
        {"an empty quoted value name", header + "[HKEY_CURRENT_USER\\A]\n\"\"=sz:\"1\"\n"},
        {"a stray line", header + "[HKEY_CURRENT_USER\\A]\nhello\n"},
    };
    // Every target already holds Kept, so a failed parse must leave it as it was rather than
    // half-filled.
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
    EXPECT_TRUE(
        RegistryTree::ParseText("Corvane registry 1\r\n# comment\r\n\r\n[HKEY_USERS\\A]\r\n@=sz:\"x\"\r\n", tree));
    // Root 3 is the one the text names HKEY_USERS.
    ASSERT_NE(nullptr, tree.Root(3).Find("A"));
    // The parser stores the data as written, without adding a NUL.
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
        {nullptr, nullptr, nullptr, std::string(::getpwuid(::getuid())->pw_dir) + "/.config/corvane/registry"},
        {nullptr, nullptr, "", std::string(::getpwuid(::getuid())->pw_dir) + "/.config/corvane/registry"},
    };
    // The three variables are saved here and restored after the cases, so later tests see the
    // environment unchanged.
    const char* names[] = {"CORVANE_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        if (had[i]) saved[i] = value;
    }
    for (const Case& c : cases) {
        // A null entry unsets the variable. The cases show that an empty CORVANE_REGISTRY and a
        // relative XDG_CONFIG_HOME are ignored. A missing or empty HOME falls back to the password
        // database's home folder.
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

TEST_F(RegistryStoreTest, TheFirstWriteCreatesTheStoresFoldersForTheUserAlone)
{
    // Neither folder exists before the first write.
    RegistryStore store(registry.Directory() + "/one/two/registry");
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "text"));
    EXPECT_TRUE(std::filesystem::exists(registry.Directory() + "/one/two/registry"));
    for (const char* folder : {"/one", "/one/two"}) {
        struct stat status;
        ASSERT_EQ(0, ::stat((registry.Directory() + folder).c_str(), &status));
        // The mask keeps the permission, setuid/setgid and sticky bits and drops the file-type
        // bits, so exactly 0700 is required.
        EXPECT_EQ(0700u, status.st_mode & 07777) << folder;
    }
}

TEST_F(RegistryStoreTest, TwoStoresOnOneFileSeeEachOthersWrites)
{
    RegistryStore first(registry.Path());
    // Two separate store objects on one file. Each read sees the other's latest write, so a store
    // does not keep a stale copy between calls.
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
    // A new inode shows the file was replaced through a rename rather than rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one, not the old one rewritten";

    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(registry.Directory()))
        files.insert(entry.path().filename().string());
    // Only the store and its persistent lock file may remain.
    EXPECT_EQ((std::set<std::string>{"registry", "registry.lock"}), files);
}

TEST_F(RegistryStoreTest, WritersInTwoProcessesLoseNoChange)
{
    constexpr int writes = 40;
    RegistryStore store(registry.Path());
    // The parent and the child each write 40 distinct names under one key. A read-modify-write
    // that lost an update would leave fewer than 80.
    pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        RegistryStore own(registry.Path());
        for (int i = 0; i < writes; ++i)
            if (SetText(own, "Shared", "child " + std::to_string(i), "x") != ERROR_SUCCESS) ::_exit(1);
        ::_exit(0);
    }
    for (int i = 0; i < writes; ++i)
        ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Shared", "parent " + std::to_string(i), "x"));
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
        // The child writes forever, 512 bytes per value, so the kill lands wherever a save happens
        // to be.
        for (int i = 0;; ++i) SetText(own, "Growing", "value " + std::to_string(i), std::string(512, 'x'));
    }
    // Let the writer get well under way, then kill it wherever it is.
    RegistryStore store(registry.Path());
    while (ValueCount(store, "Growing") < 20) ::usleep(1000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    RegistryTree tree;
    // Whatever moment the kill hit, the file on disk must parse.
    EXPECT_TRUE(RegistryTree::ParseText(ReadFile(registry.Path()), tree));
    // The dead process's lock must not block the next writer.
    EXPECT_EQ(ERROR_SUCCESS, SetText(store, "Growing", "after", "x")) << "the lock died with the writer";
    // Names containing ".tmp-" are temporary files; none may be left after the save that follows
    // the kill.
    for (const auto& entry : std::filesystem::directory_iterator(registry.Directory()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp-"))
            << "the next save removes what the killed writer left";
}

TEST_F(RegistryStoreTest, AValueKeepsTheSizeItWasStoredWith)
{
    HKEY key = nullptr;
    // A size of 7 stores the text without a NUL, exactly as given. The next value is a lone NUL,
    // which the file shows as %00.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, "CakewalkPlugIns", &key));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key, "Description", 0, REG_SZ, reinterpret_cast<const BYTE*>("Corvane"), 7));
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
    // The file does not parse, so every call must fail with ERROR_BADDB and the file must stay
    // byte for byte as it was.
    WriteFile(registry.Path(), garbage);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_BADDB, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key));
    // A failed open leaves the handle null.
    EXPECT_EQ(nullptr, key);
    EXPECT_EQ(garbage, ReadFile(registry.Path()));
}

TEST_F(RegistryStoreTest, AStoreFileWithoutWritePermissionRefusesChanges)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    // With the store file read-only, writes are refused with access denied while reads still give
    // their normal answers.
    ASSERT_EQ(0, ::chmod(registry.Path().c_str(), 0444));
    const std::string before = ReadFile(registry.Path());
    const BYTE one = 1;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(key, "Value", 0, REG_BINARY, &one, 1));
    EXPECT_EQ(before, ReadFile(registry.Path()));
    DWORD size = 0;
    // A missing value is a normal read answer, which shows the store itself was still read.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Value", nullptr, nullptr, nullptr, &size))
        << "reading still works";
    RegCloseKey(key);
}

TEST_F(RegistryStoreTest, ClosingAHandleTwiceOrAnInventedOneIsAnInvalidHandle)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    // The second close of the same handle is refused, and so is a query through that closed
    // handle.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
    DWORD size = 0;
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size));
    // Closing a predefined root succeeds without closing anything.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER)) << "the predefined roots are never closed";
}

}  // namespace

namespace {

TEST_F(RegistryStoreTest, AStorePathThatIsASymbolicLinkWritesItsTargetAndLocksBesideIt)
{
    // registry -> shared/real (a link relative to its folder), and the target's folder not made yet.
    const std::string target = registry.Directory() + "/shared/real";
    // The store path becomes a relative link to shared/real, whose folder does not exist yet.
    // Saves must create that folder, write the target, keep the link, and lock beside the target.
    std::filesystem::remove(registry.Path());
    std::filesystem::create_symlink("shared/real", registry.Path());

    RegistryStore store(registry.Path());
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "one"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "two"));

    EXPECT_TRUE(std::filesystem::is_symlink(registry.Path())) << "the link stays a link";
    EXPECT_EQ("two", GetText(store, "Key", "Value"));
    EXPECT_NE(std::string::npos, ReadFile(target).find("\"Value\"=sz:\"two%00\""));
    EXPECT_TRUE(std::filesystem::exists(target + ".lock"));
    // The lock sits beside the target, so every name that leads to the file shares one lock.
    EXPECT_FALSE(std::filesystem::exists(registry.Path() + ".lock")) << "one lock for every name of the file";
}

TEST_F(RegistryStoreTest, AHoldKeepsOtherProcessesWritersOutUntilItIsReleased)
{
    RegistryStore store(registry.Path());
    // Holds nest, so two Releases are needed before other processes may write.
    ASSERT_EQ(ERROR_SUCCESS, store.Hold());
    ASSERT_EQ(ERROR_SUCCESS, store.Hold()) << "holds nest";
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "holder")) << "the holder itself still writes";

    // The child writes one byte to the pipe just before its write attempt, so the parent knows the
    // child has started.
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
    // With WNOHANG, waitpid returns 0 while the child is still running, which means it is blocked
    // on the hold.
    EXPECT_EQ(0, ::waitpid(child, nullptr, WNOHANG)) << "the other writer waits";
    store.Release();
    ::usleep(50 * 1000);
    EXPECT_EQ(0, ::waitpid(child, nullptr, WNOHANG)) << "still held once";
    // The holder's value is still in place, so the child has not written yet.
    EXPECT_EQ("holder", GetText(store, "Key", "Value"));
    // The second Release ends the hold and lets the child write.
    store.Release();

    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's write, made after the hold ended, is now the value.
    EXPECT_EQ("other", GetText(store, "Key", "Value"));
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace

namespace {

// A second user for one test, made with useradd and removed again with userdel.
class OtherUser {
public:
    // The process id and the suffix make the name unique for this run and role.
    explicit OtherUser(const std::string& suffix = "") : name("corvane-plant-" + std::to_string(::getpid()) + suffix)
    {
        const std::string add = "useradd --system --no-create-home --shell /usr/sbin/nologin " + name + " 2>/dev/null";
        // useradd fails while another program holds the user database's lock: try again shortly.
        for (int attempt = 0; attempt < 20 && std::system(add.c_str()) != 0; ++attempt) ::usleep(100 * 1000);
        // made is set only when the user really exists; the tests skip otherwise.
        if (const struct passwd* entry = ::getpwnam(name.c_str())) {
            uid = entry->pw_uid;
            gid = entry->pw_gid;
            made = true;
        }
    }
    // Always tries to delete the user and ignores errors, since made may be false.
    ~OtherUser() { (void)std::system(("userdel " + name + " 2>/dev/null").c_str()); }
    // Not copyable, so userdel runs once per user.
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    bool Made() const { return made; }
    const std::string& Name() const { return name; }

    // Gives a file, folder or link (itself, not its target) to this user.
    void Give(const std::string& path) const { EXPECT_EQ(0, ::lchown(path.c_str(), uid, gid)) << path; }
    // Gives a file or folder to this user's own group, leaving its owner.
    void GiveGroup(const std::string& path) const { EXPECT_EQ(0, ::lchown(path.c_str(), -1, gid)) << path; }

    uid_t Uid() const { return uid; }
    gid_t Gid() const { return gid; }

private:
    std::string name;
    // Stays 0 until the user is made.
    uid_t uid = 0;
    gid_t gid = 0;
    bool made = false;
};

// A registry file that names the test server as the library of its class.
std::string RegistrationOfTheTestServer()
{
    // The part of testServerClassKey after its first backslash becomes the key under CLSID. Its
    // InprocServer32 default value names the test server's library with a NUL.
    RegistryTree tree;
    const std::string classKey = testServerClassKey;
    tree.Root(classesRoot)
        .Create("CLSID")
        .Create(classKey.substr(classKey.find('\\') + 1))
        .Create("InprocServer32")
        .SetValue("", REG_SZ, std::string(TEST_SERVER_PATH) + '\0');
    // Returned as text so each planted case can write it as a store file.
    return tree.ToText();
}

bool Exists(const std::string& path)
{
    struct stat status;
    // lstat counts a link itself, even one whose target does not exist.
    return ::lstat(path.c_str(), &status) == 0;
}

class PlantedStoreTest : public ::testing::Test {
protected:
    // CoCreateInstance below needs COM on this thread. TearDown frees unused libraries before
    // uninitialising.
    void SetUp() override { ASSERT_EQ(S_OK, CoInitialize(nullptr)); }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    TempRegistry registry;
};

TEST_F(PlantedStoreTest, AStoreAnotherUserCouldPlantOrChangeIsRefusedNamingThePathAndTheReason)
{
    // Giving files to another user needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "making a second user and giving it files needs root";
    const OtherUser other;
    if (!other.Made()) GTEST_SKIP() << "useradd could not make a second user";

    // home stands for the user's own folder; shared for one every user may write, as /tmp.
    const std::string top = registry.Directory();
    const std::string home = top + "/home";
    const std::string shared = top + "/shared";
    ASSERT_EQ(0, ::mkdir(home.c_str(), 0700));
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0700));
    // chmod follows mkdir because the umask cuts mkdir's mode. 01777 is world-writable with the
    // sticky bit.
    ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
    const std::string registration = RegistrationOfTheTestServer();
    // Writes the registration, sets the mode, and gives the file to the other user when theirs is
    // true.
    const auto file = [&](const std::string& path, mode_t mode, bool theirs) {
        WriteFile(path, registration);
        EXPECT_EQ(0, ::chmod(path.c_str(), mode)) << path;
        if (theirs) other.Give(path);
        return path;
    };
    // Makes a folder holding a 0600 store owned by the test user, then sets the folder's mode and
    // owner. It returns the store's path.
    const auto folder = [&](const std::string& path, mode_t mode, bool theirs) {
        EXPECT_EQ(0, ::mkdir(path.c_str(), 0700)) << path;
        file(path + "/registry", 0600, false);
        EXPECT_EQ(0, ::chmod(path.c_str(), mode)) << path;
        if (theirs) other.Give(path);
        return path + "/registry";
    };
    // Makes a symbolic link and gives the link itself to the other user.
    const auto link = [&](const std::string& path, const std::string& target) {
        EXPECT_EQ(0, ::symlink(target.c_str(), path.c_str())) << path;
        other.Give(path);
        return path;
    };
    // The reason text expected for every path the other user owns.
    const std::string owned = "owned by user " + other.Name();

    struct Case {
        const char* what;
        std::function<std::string()> plant;  // makes the case and returns the store path
        std::string named;                   // the path the message names with the reason
        std::string reason;
        std::vector<std::string> untouched;  // files that must not be made
    } cases[] = {
        {"a store file another user owns",
         [&] { return file(top + "/theirs", 0644, true); },
         top + "/theirs",
         owned,
         {}},
        {"a store file its group can write",
         [&] { return file(home + "/group", 0660, false); },
         home + "/group",
         "writable by its group",
         {}},
        {"a store file others can write",
         [&] { return file(home + "/others", 0606, false); },
         home + "/others",
         "writable by others",
         {}},
        {"a folder its group can write, the group not its owner's own",
         [&] {
             // The folder is group-writable, and the next line gives its group to the other user,
             // so the group is not the owner's own.
             const std::string store = folder(top + "/group-folder", 0770, false);
             other.GiveGroup(top + "/group-folder");
             return store;
         },
         top + "/group-folder",
         "writable by its group",
         {}},
        {"a folder others can write, not sticky",
         [&] { return folder(top + "/open-folder", 0777, false); },
         top + "/open-folder",
         "writable by others",
         {}},
        {"a folder another user owns",
         [&] { return folder(top + "/their-folder", 0755, true); },
         top + "/their-folder",
         owned,
         {}},
        {"a folder above the store's that others can write",
         [&] {
             // The extra chmod gets 0777 past the umask.
             EXPECT_EQ(0, ::mkdir((top + "/open-above").c_str(), 0777));
             EXPECT_EQ(0, ::chmod((top + "/open-above").c_str(), 0777));
             return folder(top + "/open-above/inner", 0700, false);
         },
         top + "/open-above",
         "writable by others",
         {}},
        {"a link another user planted in a shared folder",
         [&] { return link(shared + "/registry", home + "/registry"); },
         shared + "/registry",
         owned,
         {home + "/registry", home + "/registry.lock"}},
        {"a lock file another user planted in a shared folder",
         [&] {
             // The lock file belongs to the other user while the store file is the test user's
             // own, so the refusal must name the lock.
             file(shared + "/locked.lock", 0644, true);
             return file(shared + "/locked", 0600, false);
         },
         shared + "/locked.lock",
         owned,
         {}},
        {"a lock file another user planted as a link in a shared folder",
         [&] {
             // The lock is a link to a file that does not exist; following it would create that
             // file.
             link(shared + "/linked.lock", home + "/victim");
             return file(shared + "/linked", 0600, false);
         },
         shared + "/linked.lock",
         "a symbolic link",
         {home + "/victim"}},
    };
    // Each case points CORVANE_REGISTRY at its own store path.
    for (const Case& c : cases) {
        const std::string store = c.plant();
        ASSERT_EQ(0, ::setenv("CORVANE_REGISTRY", store.c_str(), 1));
        // Every message must contain the phrase "<path> is <reason>".
        const std::string said = c.named + " is " + c.reason;

        void* object = nullptr;
        // Activation must fail with REGDB_E_READREGDB, so the library named in the planted file is
        // never loaded.
        const HRESULT created =
            CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestValue, &object);
        EXPECT_EQ(REGDB_E_READREGDB, created) << c.what << ": the planted library must not be loaded";
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
        // ErrorWords must give the refusal with its path and reason for the failed activation.
        const std::string why = ErrorWords(created);
        EXPECT_NE(std::string::npos, why.find(said)) << c.what << ": " << why;

        HKEY key = nullptr;
        // A write through the registry calls is refused with access denied, and its message
        // carries the same phrase.
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key)) << c.what;
        if (key != nullptr) RegCloseKey(key);
        const std::string whyNot = ErrorWords(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        EXPECT_NE(std::string::npos, whyNot.find(said)) << c.what << ": " << whyNot;
        // Files that following a planted link or lock would create must not exist.
        for (const std::string& path : c.untouched) EXPECT_FALSE(Exists(path)) << c.what << ": " << path;
    }
}

TEST_F(RegistryStoreTest, AStoreOfTheUsersOwnInAFolderEveryUserMayWriteIsUsed)
{
    // As /tmp: writable by all, and sticky, so that no one else may remove or rename the store.
    const std::string shared = registry.Directory() + "/shared";
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0700));
    // A folder like this, with a store file the user owns, must be accepted.
    ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
    RegistryStore store(shared + "/registry");
    ASSERT_EQ(ERROR_SUCCESS, SetText(store, "Key", "Value", "mine"));
    EXPECT_EQ("mine", GetText(store, "Key", "Value"));
}

}  // namespace

namespace {

TEST(StorePathGroups, AFolderItsGroupMayWriteIsItsOwnersAloneOnlyInTheOwnersPrivateGroup)
{
    // The fields are the group's name, the members its entry lists, and the users whose primary
    // group it is, as the comments beside each entry show.
    const GroupEntry ann = {"ann", {}, {"ann"}};             // as useradd makes it
    const GroupEntry listed = {"ann", {"ann"}, {"ann"}};     // the owner also listed as a member
    const GroupEntry onlyListed = {"ann", {"ann"}, {}};      // a member by the group's entry alone
    const GroupEntry withBob = {"ann", {"bob"}, {"ann"}};    // someone else added to it
    const GroupEntry bobsToo = {"ann", {}, {"ann", "bob"}};  // someone else's primary group too
    const GroupEntry empty = {"ann", {}, {}};                // no members: a group made for programs
    const GroupEntry staff = {"staff", {"ann"}, {}};         // a shared group, the owner its only member
    const struct {
        const char* what;
        mode_t mode;
        const char* owner;
        const GroupEntry* group;
        bool othersMayWrite;
    } cases[] = {
        {"only the owner may write", 0755, "ann", &ann, false},
        {"the owner's private group", 0775, "ann", &ann, false},
        {"the owner's private group, the owner listed", 02770, "ann", &listed, false},
        {"the owner's private group by its entry alone", 0775, "ann", &onlyListed, false},
        {"a private group another user was added to", 0775, "ann", &withBob, true},
        {"a group that is another user's too", 0775, "ann", &bobsToo, true},
        {"a group of the owner's name without members", 0775, "ann", &empty, true},
        {"a group of another name", 0775, "ann", &staff, true},
        {"a group the user database does not know", 0775, "ann", nullptr, true},
        {"an owner the user database does not know", 0775, "", &ann, true},
        {"others may write, the group private", 0777, "ann", &ann, true},
        {"others may write, the group may not", 0757, "ann", &ann, true},
        {"the group may only read", 0750, "ann", &withBob, false},
    };
    // The cases show group write being allowed only when the group has the owner's name and its
    // only members, listed or primary, are the owner, at least one of them present. Write for
    // others, an unknown owner or an unknown group always counts; setgid alone changes nothing.
    for (const auto& c : cases)
        EXPECT_EQ(c.othersMayWrite, StorePath::OthersMayWrite(c.mode, c.owner, c.group)) << c.what;
}

// A folder of the user's whose group may write it, as umask 002 makes folders, used as
// that user: accepted while the group is the user's private group, refused once a
// second user is a member.
TEST(StorePathGroups, AStoreInAFolderOfTheUsersPrivateGroupIsUsedUntilAnotherUserJoinsTheGroup)
{
    // Creating users and switching to one of them needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "making users and acting as one needs root";
    const OtherUser owner("-owner");
    const OtherUser joiner("-joiner");
    if (!owner.Made() || !joiner.Made()) GTEST_SKIP() << "useradd could not make the users";
    GroupEntry group;
    // The test needs the owner's primary group to be named after the owner.
    if (!StorePath::LookUpGroup(owner.Gid(), group) || group.name != owner.Name())
        GTEST_SKIP() << "useradd does not give each user a private group here";

    // The path is fixed by process id, so any copy left from an earlier run is removed first. top
    // is 0755, so only home's own mode is in question.
    const std::string top = "/tmp/corvane-private-group-" + std::to_string(::getpid());
    std::filesystem::remove_all(top);
    ASSERT_EQ(0, ::mkdir(top.c_str(), 0755));
    ASSERT_EQ(0, ::chmod(top.c_str(), 0755));
    const std::string home = top + "/home";
    ASSERT_EQ(0, ::mkdir(home.c_str(), 0775));
    ASSERT_EQ(0, ::chmod(home.c_str(), 0775));
    // home is 0775 and belongs to the owner, with the owner's primary group as its group.
    owner.Give(home);
    const std::string store = home + "/registry";

    // The store's verdict on a change made as the owner, in a child that takes the owner's ids.
    const auto changeAsOwner = [&]() {
        const pid_t child = ::fork();
        if (child == 0) {
            // Supplementary groups are dropped, then the group id, then the user id last, because
            // after setuid the process could no longer change the others. Exit code 100 means the
            // switch failed.
            if (::setgroups(0, nullptr) != 0 || ::setgid(owner.Gid()) != 0 || ::setuid(owner.Uid()) != 0) ::_exit(100);
            RegistryStore asOwner(store);
            const LONG result = SetText(asOwner, "Key", "Value", "mine");
            // The child, running as the owner, writes the store's refusal text into home for the
            // parent to read.
            WriteFile(home + "/refusal.txt", asOwner.Refusal());
            ::_exit(result == ERROR_SUCCESS ? 0 : result == ERROR_ACCESS_DENIED ? 1 : 2);
        }
        int status = 0;
        // Gives the child's exit code (0 accepted, 1 access denied, 2 other) or -1 if it could not
        // run or did not exit normally.
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(0, changeAsOwner()) << "a folder of mode 0775 in the owner's private group";

    // Adding the joiner makes the owner's group shared, so the same folder must now be refused.
    ASSERT_EQ(0, std::system(("usermod -a -G " + owner.Name() + " " + joiner.Name()).c_str()));
    EXPECT_EQ(1, changeAsOwner()) << "refused once another user is in the group";
    std::ifstream told(home + "/refusal.txt");
    std::string refusal;
    std::getline(told, refusal);
    // The refusal names the folder, the reason and the mode in octal.
    EXPECT_NE(std::string::npos, refusal.find("the folder " + home + " is writable by its group (mode 0775)"))
        << refusal;
    // Removes the fixed /tmp tree, because this test has no temporary-registry fixture to clean
    // up.
    std::filesystem::remove_all(top);
}

}  // namespace
