// The native installer services: terminal questions, files and folders in a
// temporary folder, the registry store, and starting a program.
#include "setup/posix/PosixSetupSystem.h"

#include "platform/registry.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <csignal>

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Reads a whole file in binary mode into a string. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// The temporary stream is flushed and closed at the end of its own statement, before chmod runs.
// chmod then sets the exact permission bits, which the umask may have narrowed when the stream
// created the file.
void WriteFile(const std::string& path, const std::string& contents, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << contents;
    chmod(path.c_str(), mode);
}

// Lists the names in a folder other than "." and "..". A folder that cannot be opened gives an
// empty list. The tests compare its size to show that no temporary or partial files are left
// behind.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str())) {
        while (dirent* entry = readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        closedir(folder);
    }
    return names;
}

// Each test gets a new temporary folder and a system object connected to string streams, so
// everything it reads and prints can be checked.
class PosixSetupSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing X's in place, so the pattern must be a writable array
        // rather than a pointer to a literal.
        char pattern[] = "/tmp/BrivoSetupTest.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
    }

    // Removes the folder and whatever a test left in it. The single quotes keep the shell from
    // splitting the path.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::istringstream input;
    std::ostringstream output;
    std::ostringstream errors;
    // The flags are assumeYes and interactive, both false. Members are initialised in declaration
    // order, so the three streams already exist when this object takes them.
    PosixSetupSystem system{false, false, input, output, errors};
    std::string folder;
};

TEST_F(PosixSetupSystemTest, AnswersQuestionsFromTheTerminalOrAtOnceWhenThereIsNone)
{
    struct Case {
        const char* name;
        bool assumeYes;
        bool interactive;
        const char* typed;
        int answer;
        const char* shown;
    };
    // Each case fixes the two constructor flags, the text waiting on input, the expected answer
    // and the exact text shown. For example, "maybe\ny\n" gets a hint and a second prompt, then
    // "y" is taken as OK. Empty input gives Cancel after a newline that ends the prompt line.
    const Case cases[] = {
        {"--yes answers OK without reading", true, true, "cancel\n", SetupUi::AnswerOk,
         "Caption\nQuestion?\n[OK/Cancel] OK (--yes)\n"},
        {"no terminal answers Cancel", false, false, "ok\n", SetupUi::AnswerCancel,
         "Caption\nQuestion?\n[OK/Cancel] Cancel (no terminal; use --yes to answer OK)\n"},
        {"no terminal with --yes answers OK", true, false, "", SetupUi::AnswerOk,
         "Caption\nQuestion?\n[OK/Cancel] OK (--yes)\n"},
        {"typed ok", false, true, "OK\n", SetupUi::AnswerOk, "Caption\nQuestion?\n[OK/Cancel] "},
        {"typed c", false, true, "c\n", SetupUi::AnswerCancel, "Caption\nQuestion?\n[OK/Cancel] "},
        {"asks again after an unclear answer", false, true, "maybe\ny\n", SetupUi::AnswerOk,
         "Caption\nQuestion?\n[OK/Cancel] Please answer OK or Cancel.\n[OK/Cancel] "},
        {"end of input is Cancel", false, true, "", SetupUi::AnswerCancel, "Caption\nQuestion?\n[OK/Cancel] \n"},
    };
    // Each case gets its own input and output streams so prompts from earlier cases do not pile
    // up. The shared errors stream is not checked here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream typed(c.typed);
        std::ostringstream shown;
        PosixSetupSystem terminal(c.assumeYes, c.interactive, typed, shown, errors);

        // The message comes before the caption in the call, but the caption is printed first.
        EXPECT_EQ(c.answer, terminal.ShowMessage("Question?", "Caption", SetupUi::OkCancelQuestion, SetupUi::English));
        EXPECT_EQ(c.shown, shown.str());
    }
}

// A message that offers only OK returns OK without reading input.
TEST_F(PosixSetupSystemTest, ShowsMessagesWithOnlyAnOkButtonWithoutWaiting)
{
    EXPECT_EQ(SetupUi::AnswerOk,
              system.ShowMessage("Done", "Setup Complete", SetupUi::OkInformation, SetupUi::English));
    EXPECT_EQ(SetupUi::AnswerOk, system.ShowMessage("Too long", "Setup", SetupUi::OkError, SetupUi::English));

    // Information goes to the output stream and errors go to the error stream, both as "caption:
    // message".
    EXPECT_EQ("Setup Complete: Done\n", output.str());
    EXPECT_EQ("Setup: Too long\n", errors.str());
}

TEST_F(PosixSetupSystemTest, CopiesOverAnExistingFileOnlyWhenAllowedAndLeavesNoTemporaryFiles)
{
    const std::string source = folder + "/libBrivo.so";
    const std::string destination = folder + "/installed.so";
    // The source is executable, so the mode check below shows that Copy carries the source's
    // permission bits over to a new destination.
    WriteFile(source, "new library", 0755);

    using Outcome = SetupSystem::CopyOutcome;
    std::string why;
    EXPECT_EQ(Outcome::Copied, system.Copy(source.c_str(), destination.c_str(), true, why));
    EXPECT_EQ("new library", ReadFile(destination));
    struct stat info;
    ASSERT_EQ(0, stat(destination.c_str(), &info));
    EXPECT_EQ(0755u, info.st_mode & 0777);

    WriteFile(destination, "old library");
    // With failIfExists set, an existing destination is reported as DestinationExists and its
    // contents are left alone.
    EXPECT_EQ(Outcome::DestinationExists, system.Copy(source.c_str(), destination.c_str(), true, why));
    EXPECT_EQ("old library", ReadFile(destination));

    EXPECT_EQ(Outcome::Copied, system.Copy(source.c_str(), destination.c_str(), false, why));
    EXPECT_EQ("new library", ReadFile(destination));

    // setup run from the install folder
    EXPECT_EQ(Outcome::Copied, system.Copy(source.c_str(), source.c_str(), false, why));
    // Copying a file onto itself still reports Copied, and the contents survive rather than being
    // truncated.
    EXPECT_EQ("new library", ReadFile(source));

    // Only the source and destination remain, so the copies left no temporary file.
    EXPECT_EQ(2u, FolderEntries(folder).size());
}

TEST_F(PosixSetupSystemTest, FailsToCopyWhatCannotBeReadOrWritten)
{
    const std::string source = folder + "/libBrivo.so";
    WriteFile(source, "new library");
    mkdir((folder + "/sub").c_str(), 0755);

    const struct {
        std::string source;
        std::string destination;
        bool failIfExists;
        const char* why;
    } cases[] = {
        {folder + "/missing.so", folder + "/out.so", false, "No such file or directory"},
        {folder + "/missing.so", folder + "/out.so", true, "No such file or directory"},
        {folder + "/sub", folder + "/out.so", true, "Not A File"},
        {source, folder + "/no/such/folder/out.so", true, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.destination);
        std::string why;
        EXPECT_EQ(SetupSystem::CopyOutcome::Failed,
                  system.Copy(c.source.c_str(), c.destination.c_str(), c.failIfExists, why));
        EXPECT_EQ(c.why, why);
    }

    // Only the source and "sub" remain, so failed copies leave no partial files.
    EXPECT_EQ(2u, FolderEntries(folder).size());
}

TEST_F(PosixSetupSystemTest, TellsWhetherTheLibraryToInstallCanBeRead)
{
    WriteFile(folder + "/libBrivo.so", "new library");
    mkdir((folder + "/sub").c_str(), 0755);
    const struct {
        std::string path;
        bool readable;
        const char* why;
    } cases[] = {
        {folder + "/libBrivo.so", true, ""},
        {folder + "/missing.so", false, "No such file or directory"},
        {folder + "/sub", false, "Not A File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_EQ(c.readable, system.CanRead(c.path.c_str(), why));
        EXPECT_EQ(c.why, why);
    }
}

TEST_F(PosixSetupSystemTest, CreatesTheInstallFolderWithItsMissingParentsButNotOverAFile)
{
    const std::string install = folder + "/share/Halvex Audio";
    std::string why;

    // The "share" parent does not exist yet and is created along the way. The second call shows
    // that an existing folder also counts as success.
    EXPECT_TRUE(system.CreateFolder(install.c_str(), why));
    EXPECT_TRUE(system.CreateFolder(install.c_str(), why));

    struct stat info;
    ASSERT_EQ(0, stat(install.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    WriteFile(folder + "/file", "in the way");
    // A file at the path gets a fixed message, but a path below a file gets the system's text.
    EXPECT_FALSE(system.CreateFolder((folder + "/file").c_str(), why));
    EXPECT_EQ("A File Of That Name Is In The Way", why);
    EXPECT_FALSE(system.CreateFolder((folder + "/file/below").c_str(), why));
    EXPECT_EQ("Not a directory", why);
}

TEST_F(PosixSetupSystemTest, ReadsTheCurrentFolderOrTellsTheSizeItNeeds)
{
    char current[4096];
    ASSERT_NE(nullptr, getcwd(current, sizeof current));
    // The length does not count the terminator.
    const auto length = static_cast<std::uint32_t>(std::string(current).size());

    char buffer[4096];
    // On success the result is the length without the terminator. When the buffer is too small,
    // the result is the size it needs. For example, "/home/x" gives 7 with a large buffer and 8
    // with a buffer of 7.
    EXPECT_EQ(length, system.CurrentFolder(buffer, sizeof buffer));
    EXPECT_STREQ(current, buffer);
    EXPECT_EQ(length + 1, system.CurrentFolder(buffer, length));  // no room for the terminator
}

TEST_F(PosixSetupSystemTest, RunsTheProgramOnTheUnquotedPathWaitsForItAndGivesItsExitCode)
{
    const std::string program = folder + "/tool";
    // The script writes each argument followed by "|" to a file named "arguments" beside itself,
    // then exits with 5.
    WriteFile(program, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/arguments\"\nexit 5\n", 0755);
    std::uint32_t exitCode = 0;
    std::string why;

    ASSERT_TRUE(
        system.RunProgram(program.c_str(), "\"/opt/Halvex Audio/libBrivo.so\"", SetupUi::ShowNormally, exitCode, why));

    // The quoted command line reaches the program as one argument, with the quotes removed and the
    // space kept.
    EXPECT_EQ("/opt/Halvex Audio/libBrivo.so|", ReadFile(folder + "/arguments"));
    EXPECT_EQ(5u, exitCode);
    EXPECT_EQ("", errors.str());

    // A tool that crashes: the shell's 128 + signal number.
    WriteFile(program, "#!/bin/sh\nkill -SEGV $$\n", 0755);
    // The exit code reports death by a signal the same way. For example, it is 139 where SIGSEGV
    // is 11.
    ASSERT_TRUE(system.RunProgram(program.c_str(), "\"/opt/libBrivo.so\"", SetupUi::ShowNormally, exitCode, why));
    EXPECT_EQ(128u + SIGSEGV, exitCode);
}

// Whether posix_spawn here reports a program that does not exist. Under a user-mode
// emulator (qemu-i386 for the 32-bit build) it starts the child before the program
// is looked for, and reports success.
bool SpawnReportsMissingPrograms(const std::string& missing)
{
    // The program path doubles as argv[0], and the array is null-terminated. The const_cast is
    // needed because posix_spawn takes non-const strings.
    char* argv[] = {const_cast<char*>(missing.c_str()), nullptr};
    pid_t child = 0;
    // A nonzero result means posix_spawn reported the error itself.
    if (posix_spawn(&child, missing.c_str(), nullptr, nullptr, argv, environ) != 0) return true;
    int status = 0;
    // Otherwise a child was started, and waiting reaps it so no zombie process is left.
    waitpid(child, &status, 0);
    return false;
}

TEST_F(PosixSetupSystemTest, SaysWhyTheRegistrationToolCannotBeStarted)
{
    const std::string program = folder + "/missing-tool";
    // Without that report, a failure from RunProgram could not be observed, so the test is
    // skipped.
    if (!SpawnReportsMissingPrograms(program))
        GTEST_SKIP() << "posix_spawn reports success for a missing program here (a user-mode emulator)";
    std::uint32_t exitCode = 0;
    std::string why;

    EXPECT_FALSE(system.RunProgram(program.c_str(), "\"/opt/libBrivo.so\"", SetupUi::ShowNormally, exitCode, why));

    // The reason joins the system's error text with a hint that names the option for choosing the
    // tool.
    EXPECT_EQ("No such file or directory (see --regsvr)", why);
}

TEST_F(PosixSetupSystemTest, DeletesTheUserKeyInTheRegistryStoreAndIgnoresAMissingOne)
{
    TempRegistry registry;
    const char* const key =
        "Software\\Cakewalk Music Software\\ExcludedPlugIns\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";
    HKEY created = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, key, &created));
    RegCloseKey(created);

    system.DeleteUserKey(key);
    // Deleting the key again once it is gone must not fail the test. The open below then confirms
    // that the key is absent.
    system.DeleteUserKey(key);

    HKEY opened = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened));
}

}  // namespace
