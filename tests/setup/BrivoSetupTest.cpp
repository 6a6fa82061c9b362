// The native BrivoSetup program end to end: run without a terminal from a
// distribution folder into a temporary install folder and registry store.
#include "platform/com.h"
#include "platform/dshow.h"
#include "platform/registry.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace corvane;

namespace {

// {D279BAC6-EC61-4130-ABA4-23D774846F60}
const CLSID FilterClass = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};
// Per-user key the setup deletes, named by the same class id as FilterClass; SetUp creates it so
// each test can check that it is gone.
const char* const ExclusionKey =
    "Software\\Cakewalk Music Software\\ExcludedPlugIns\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";
// After a successful registration, the default value of this key holds the installed library's
// full path.
const char* const ServerKey = "CLSID\\{D279BAC6-EC61-4130-ABA4-23D774846F60}\\InprocServer32";

// A file that cannot be opened reads as an empty string, which the Cancel test relies on to show
// that nothing was installed.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// With no '/' in the path, rfind gives npos and npos + 1 wraps to 0, so the whole path comes back.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool KeyExists(HKEY root, const char* key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// The buffer starts zeroed and at most 1023 bytes are asked for, so a terminator always follows
// the value. A key that cannot be opened gives an empty string.
std::string DefaultValue(HKEY root, const char* key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::string();
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    return value;
}

class BrivoSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        distribution = registry.Directory() + "/dist";
        installFolder = registry.Directory() + "/Halvex Audio";
        // Puts the built library in the folder that RunSetup makes the setup's current folder
        // before starting it.
        ASSERT_EQ(
            0,
            std::system(("mkdir -p '" + distribution + "' && cp '" BRIVO_LIBRARY "' '" + distribution + "/'").c_str()));
        HKEY created = nullptr;
        // Created beforehand so each test can check that the setup removed it, on Cancel as well
        // as on success.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, ExclusionKey, &created));
        RegCloseKey(created);
    }

    // Runs BrivoSetup from the distribution folder with standard input not a
    // terminal; returns its exit code.
    int RunSetup(const std::string& options)
    {
        // Standard input from /dev/null is what makes the setup see no terminal. Its standard
        // output and error go to one file, which is read back even when the run fails.
        const std::string command = "cd '" + distribution + "' && '" BRIVO_SETUP_PROGRAM "' --folder '" +
                                    installFolder + "' --regsvr '" BRIVO_REGSVR "' " + options + " < /dev/null > '" +
                                    registry.Directory() + "/output' 2>&1";
        const int status = std::system(command.c_str());
        output = ReadFile(registry.Directory() + "/output");
        // std::system gives a wait status, so a run ended by a signal yields -1, which no test
        // expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempRegistry registry;
    std::string distribution;
    std::string installFolder;
    std::string output;
};

TEST_F(BrivoSetupTest, WithoutATerminalAnswersCancelAfterClearingTheExclusionKey)
{
    // With no terminal and no --yes, the location question is answered Cancel, which still exits
    // 0.
    EXPECT_EQ(0, RunSetup(""));

    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ExclusionKey));
    EXPECT_EQ("", ReadFile(installFolder + "/" + FileName(BRIVO_LIBRARY)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ServerKey));
    EXPECT_NE(std::string::npos, output.find("Cancel (no terminal; use --yes to answer OK)")) << output;
}

TEST_F(BrivoSetupTest, WithYesInstallsAndRegistersTheLibrarySoTheFilterCanBeCreatedByClassId)
{
    ASSERT_EQ(0, RunSetup("--yes")) << output;

    const std::string installed = installFolder + "/" + FileName(BRIVO_LIBRARY);
    EXPECT_EQ(ReadFile(BRIVO_LIBRARY), ReadFile(installed));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ExclusionKey));
    // The installed path, not the distribution one, is registered as the server.
    EXPECT_EQ(installed, DefaultValue(HKEY_CLASSES_ROOT, ServerKey));
    EXPECT_NE(std::string::npos, output.find("Setup Complete: You May Delete The Setup Directory")) << output;

    // Creation by class id works only if the server key names a library that loads and yields
    // IBaseFilter.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(FilterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&filter)));
    // The filter is released first so that CoFreeUnusedLibraries finds the library unused before
    // COM is shut down.
    if (filter != nullptr) filter->Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
}

TEST_F(BrivoSetupTest, RunAgainAsksToOverwriteAndWithYesReplacesTheInstalledLibrary)
{
    ASSERT_EQ(0, RunSetup("--yes")) << output;
    // Different bytes in the installed copy make the second run's replacement visible in the
    // comparison below.
    std::ofstream(installFolder + "/" + FileName(BRIVO_LIBRARY), std::ios::binary) << "old library";

    ASSERT_EQ(0, RunSetup("--yes")) << output;

    EXPECT_NE(std::string::npos, output.find("Allready Exists, OverWrite?")) << output;
    EXPECT_EQ(ReadFile(BRIVO_LIBRARY), ReadFile(installFolder + "/" + FileName(BRIVO_LIBRARY)));
}

TEST_F(BrivoSetupTest, AFailedStepIsReportedWithItsReasonAndEndsWithExitCodeOne)
{
    // A library that does not load: copied, then refused by the registration tool.
    std::ofstream(distribution + "/" + FileName(BRIVO_LIBRARY), std::ios::binary) << "not a library";
    // The junk file is copied, then the registration tool refuses it; the tool's exit code is
    // reported and the run ends with 1.
    EXPECT_EQ(1, RunSetup("--yes"));
    EXPECT_NE(std::string::npos, output.find("The Registration Tool Could Not Register The Library '" + installFolder +
                                             "/" + FileName(BRIVO_LIBRARY) + "': Exit Code 3"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Setup Complete")) << output;

    // The install folder's name taken by a file.
    std::system(("rm -rf '" + installFolder + "' && touch '" + installFolder + "'").c_str());
    // A file where the install folder belongs makes folder creation fail, and the message gives
    // that reason.
    EXPECT_EQ(1, RunSetup("--yes"));
    EXPECT_NE(std::string::npos, output.find("Setup Could Not Create The Install Folder '" + installFolder +
                                             "': A File Of That Name Is In The Way"))
        << output;
}

}  // namespace
