// The Windows system services of the installer that show no user interface,
// run against the real Windows API (under Wine on the build machines).
#include "setup/win32/Win32SetupSystem.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace corvane;

namespace {

// Reads a whole file in binary mode. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

class Win32SetupSystemTest : public ::testing::Test {
protected:
    // The process id in the name keeps concurrent runs apart. A failure here, such as the folder
    // already existing, is ignored.
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
        folder = std::string(temp) + "BrivoSetupTest" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
    }

    // Only the names the tests create are deleted. RemoveDirectoryA removes only empty folders, so
    // any other file left behind keeps the folder in place.
    void TearDown() override
    {
        DeleteFileA((folder + "\\Brivo.dll").c_str());
        DeleteFileA((folder + "\\copy.dll").c_str());
        RemoveDirectoryA((folder + "\\install").c_str());
        RemoveDirectoryA(folder.c_str());
    }

    Win32SetupSystem system;
    std::string folder;
};

TEST_F(Win32SetupSystemTest, FindsTheSystemFolderThatHoldsTheRegistrationTool)
{
    const std::string systemFolder = system.SystemFolder();

    ASSERT_FALSE(systemFolder.empty());
    // The folder must hold regsvr32.exe, the tool the installer runs.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((systemFolder + "\\regsvr32.exe").c_str()));
}

TEST_F(Win32SetupSystemTest, ReadsTheCurrentFolderOrTellsTheSizeItNeeds)
{
    char current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    ASSERT_GT(length, 0u);

    char buffer[MAX_PATH];
    EXPECT_EQ(length, system.CurrentFolder(buffer, MAX_PATH));
    EXPECT_STREQ(current, buffer);
    // A buffer exactly as long as the path leaves no room for the terminator, so the size it needs
    // is returned instead.
    EXPECT_EQ(length + 1, system.CurrentFolder(buffer, length));  // no room for the terminator
}

TEST_F(Win32SetupSystemTest, CopiesOnlyOverAnExistingFileWhenAllowed)
{
    const std::string source = folder + "\\Brivo.dll";
    const std::string destination = folder + "\\copy.dll";
    WriteFile(source, "new library");

    using Outcome = SetupSystem::CopyOutcome;
    std::string why;
    EXPECT_EQ(Outcome::Copied, system.Copy(source.c_str(), destination.c_str(), true, why));
    WriteFile(destination, "old library");
    EXPECT_EQ(Outcome::DestinationExists, system.Copy(source.c_str(), destination.c_str(), true, why));
    EXPECT_EQ("old library", ReadFile(destination));
    EXPECT_EQ(Outcome::Copied, system.Copy(source.c_str(), destination.c_str(), false, why));
    EXPECT_EQ("new library", ReadFile(destination));
}

// Windows error texts vary, so the test checks only that a reason is given.
TEST_F(Win32SetupSystemTest, TellsWhyACopyFailedInsteadOfTakingItForAnInstalledLibrary)
{
    using Outcome = SetupSystem::CopyOutcome;
    const std::string destination = folder + "\\copy.dll";
    const struct {
        const char* what;
        std::string source;
        std::string destination;
        bool failIfExists;
    } cases[] = {
        {"a missing source", folder + "\\missing.dll", destination, true},
        {"a missing source, overwriting", folder + "\\missing.dll", destination, false},
        {"a destination folder that does not exist", folder + "\\Brivo.dll", folder + "\\none\\copy.dll", true},
    };
    // The source is written after the cases are built. It must exist for the missing-folder case
    // to fail because of the destination.
    WriteFile(folder + "\\Brivo.dll", "new library");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(Outcome::Failed, system.Copy(c.source.c_str(), c.destination.c_str(), c.failIfExists, why));
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(Win32SetupSystemTest, TellsWhetherTheLibraryToInstallCanBeRead)
{
    WriteFile(folder + "\\Brivo.dll", "new library");
    const struct {
        std::string path;
        bool readable;
    } cases[] = {
        {folder + "\\Brivo.dll", true}, {folder + "\\missing.dll", false}, {folder, false},  // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_EQ(c.readable, system.CanRead(c.path.c_str(), why));
        // The reason is empty exactly when the path is readable, and it is printed if the check
        // fails.
        EXPECT_EQ(c.readable, why.empty()) << why;
    }
}

TEST_F(Win32SetupSystemTest, CreatesAFolderAcceptsOneThatExistsAndRefusesAFileInTheWay)
{
    const std::string install = folder + "\\install";
    std::string why;

    EXPECT_TRUE(system.CreateFolder(install.c_str(), why));
    EXPECT_TRUE(system.CreateFolder(install.c_str(), why));

    const DWORD attributes = GetFileAttributesA(install.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);

    WriteFile(folder + "\\copy.dll", "a file");
    EXPECT_FALSE(system.CreateFolder((folder + "\\copy.dll").c_str(), why));
    EXPECT_EQ("A File Of That Name Is In The Way", why);
    // Unlike the POSIX version, a path with a missing parent fails here.
    EXPECT_FALSE(system.CreateFolder((folder + "\\none\\deeper").c_str(), why));
    EXPECT_FALSE(why.empty());
}

TEST_F(Win32SetupSystemTest, RunsAProgramToItsEndAndGivesItsExitCode)
{
    // "/c exit N" makes cmd.exe run one command and exit with code N.
    const std::string shell = system.SystemFolder() + "\\cmd.exe";
    // The initial 99 shows that a run really sets the exit code.
    std::uint32_t exitCode = 99;
    std::string why;
    ASSERT_TRUE(system.RunProgram(shell.c_str(), "/c exit 3", SetupUi::ShowNormally, exitCode, why)) << why;
    EXPECT_EQ(3u, exitCode);
    ASSERT_TRUE(system.RunProgram(shell.c_str(), "/c exit 0", SetupUi::ShowNormally, exitCode, why)) << why;
    EXPECT_EQ(0u, exitCode);

    // A missing program fails with a reason rather than an exit code.
    EXPECT_FALSE(system.RunProgram((folder + "\\missing.exe").c_str(), "", SetupUi::ShowNormally, exitCode, why));
    EXPECT_FALSE(why.empty());
}

TEST_F(Win32SetupSystemTest, DeletesAUserKeyAndIgnoresOneThatIsMissing)
{
    // The key is placed under a parent that belongs to the test so that it can be cleaned up
    // afterwards.
    const char* const parent = "Software\\BrivoSetupTest";
    const std::string key = std::string(parent) + "\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";
    HKEY created = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &created));
    RegCloseKey(created);

    system.DeleteUserKey(key.c_str());
    system.DeleteUserKey(key.c_str());

    HKEY opened = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyA(HKEY_CURRENT_USER, key.c_str(), &opened));
    // RegDeleteKeyA removes only keys without subkeys, so the parent can be deleted only after its
    // child is gone.
    RegDeleteKeyA(HKEY_CURRENT_USER, parent);
}

}  // namespace
