// The installer's steps against a fake system that records every call and
// keeps a small in-memory file system.
#include "setup/Installer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Stands in for SetupSystem. Each override appends one line with its arguments to calls, so a test
// compares the whole sequence of calls. The files and folders members form a file system keyed by
// exact path strings.
class FakeSetupSystem : public SetupSystem {
public:
    std::vector<std::string> calls;
    // Each ShowMessage takes the front answer. Once the queue is empty every message answers OK,
    // so a test queues answers only up to the last one that is not OK.
    std::deque<int> answers;  // the buttons the user will press, in order
    std::string currentFolder = "D:\\Downloads\\Corvane";
    bool currentFolderReadable = true;
    std::map<std::string, std::string> files;  // path -> contents
    // Copy needs the destination's parent folder to be in this set; the drive and the current
    // folder are in it from the start.
    std::set<std::string> folders = {"C:", "D:\\Downloads\\Corvane"};
    std::set<std::string> readOnlyFiles;
    // Blocks only the creation of a new file; an existing file in such a folder can still be
    // overwritten unless it is also in readOnlyFiles.
    std::set<std::string> readOnlyFolders;  // folders no file can be created in
    // When this is false, CreateFolder still succeeds for a folder that is already in folders.
    bool foldersCreatable = true;
    // When this is false, RunProgram fails to start the tool; otherwise the tool always ends with
    // toolExitCode.
    bool toolStarts = true;
    std::uint32_t toolExitCode = 0;

    void DeleteUserKey(const char* subKey) override { calls.push_back(std::string("DeleteUserKey HKCU\\") + subKey); }

    int ShowMessage(const char* text, const char* caption, std::uint32_t style, std::uint16_t language) override
    {
        char numbers[40];
        // Formats the style as at least two hex digits and the language in decimal: 0x21 and 9
        // give ' style=0x21 lang=9'.
        std::snprintf(numbers, sizeof numbers, " style=0x%02X lang=%u", static_cast<unsigned>(style),
                      static_cast<unsigned>(language));
        calls.push_back(std::string("ShowMessage [") + caption + "] " + text + numbers);
        if (answers.empty()) return SetupUi::AnswerOk;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool CreateFolder(const char* path, std::string& why) override
    {
        calls.push_back(std::string("CreateFolder ") + path);
        // Inserting first makes new and existing folders succeed alike; when folders are not
        // creatable, only an existing one passes.
        if (foldersCreatable) folders.insert(path);
        if (folders.count(path)) return true;
        why = "Access is denied";
        return false;
    }

    // Returns 0 when the folder is unreadable. When the buffer is too small it returns the size
    // needed with the terminator and copies nothing; otherwise it returns the length without the
    // terminator. The default 20-character folder with a buffer of 20 gives 21.
    std::uint32_t CurrentFolder(char* buffer, std::uint32_t size) override
    {
        calls.push_back("CurrentFolder");
        if (!currentFolderReadable) return 0;
        const auto length = static_cast<std::uint32_t>(currentFolder.size());
        if (length + 1 > size) return length + 1;
        std::memcpy(buffer, currentFolder.c_str(), length + 1);
        return length;
    }

    bool CanRead(const char* path, std::string& why) override
    {
        calls.push_back(std::string("CanRead ") + path);
        // Only files present in the map can be read.
        if (files.count(path)) return true;
        why = "The system cannot find the file specified";
        return false;
    }

    // In the order CopyFileA checks: the source, the destination's folder, an existing
    // destination, a read-only one.
    CopyOutcome Copy(const char* source, const char* destination, bool failIfExists, std::string& why) override
    {
        calls.push_back(std::string("Copy ") + source + " -> " + destination +
                        (failIfExists ? " fail-if-exists" : " overwrite"));
        const auto from = files.find(source);
        const std::string to = destination;
        if (from == files.end()) {
            why = "The system cannot find the file specified";
            return CopyOutcome::Failed;
        }
        // The destination's folder is everything before its last backslash: 'C:\Halvex
        // Audio\Brivo.dll' gives 'C:\Halvex Audio'.
        if (!folders.count(to.substr(0, to.rfind('\\')))) {
            why = "The system cannot find the path specified";
            return CopyOutcome::Failed;
        }
        // Checked before any read-only rule and set with no reason, so a read-only existing file
        // still leads to the overwrite question.
        if (failIfExists && files.count(to)) return CopyOutcome::DestinationExists;
        // A read-only folder refuses only a file that is not there yet.
        if (readOnlyFolders.count(to.substr(0, to.rfind('\\'))) && !files.count(to)) {
            why = "Access is denied";
            return CopyOutcome::Failed;
        }
        if (readOnlyFiles.count(to)) {
            why = "Access is denied";
            return CopyOutcome::Failed;
        }
        // Copies the contents, replacing any earlier ones.
        files[to] = from->second;
        return CopyOutcome::Copied;
    }

    bool RunProgram(const char* file, const char* arguments, int showCommand, std::uint32_t& exitCode,
                    std::string& why) override
    {
        // The show command is recorded as a number, which StartRegistration expects to be 5.
        calls.push_back(std::string("RunProgram ") + file + " " + arguments + " show=" + std::to_string(showCommand));
        if (!toolStarts) {
            why = "The system cannot find the file specified";
            return false;
        }
        // The exit code is set only when the tool starts.
        exitCode = toolExitCode;
        return true;
    }

    // Only records the code and does not stop the installer, so any call made after it would show
    // up in calls.
    void Exit(std::uint32_t code) override { calls.push_back("Exit " + std::to_string(code)); }
};

// The calls of a run on Windows, spelled out with the exact texts.
const std::string DeleteExclusion = "DeleteUserKey HKCU\\Software\\Cakewalk Music Software\\ExcludedPlugIns\\"
                                    "{D279BAC6-EC61-4130-ABA4-23D774846F60}";
// The install folder appears with a trailing backslash, and the style and language numbers are
// compared exactly.
const std::string AskLocation = "ShowMessage [Halvex Audio - Corvane Setup] This Will Install At 'C:\\Halvex Audio\\' "
                                "(See ReadMe.txt for Alternate Install Method) style=0x21 lang=9";
const std::string CreateInstallFolder = "CreateFolder C:\\Halvex Audio";
const std::string ReadCurrentFolder = "CurrentFolder";
const std::string CheckSource = "CanRead D:\\Downloads\\Corvane\\Brivo.dll";
// The first copy refuses to replace an existing file; the second one, made after it, overwrites.
const std::string FirstCopy = "Copy D:\\Downloads\\Corvane\\Brivo.dll -> C:\\Halvex Audio\\Brivo.dll fail-if-exists";
const std::string AskOverwrite =
    "ShowMessage [Halvex Audio - Corvane Setup] C:\\Halvex Audio\\Brivo.dll Allready Exists, "
    "OverWrite? style=0x21 lang=9";
const std::string SecondCopy = "Copy D:\\Downloads\\Corvane\\Brivo.dll -> C:\\Halvex Audio\\Brivo.dll overwrite";
// The library's path is passed quoted, with a lower-case drive letter, and the window state is
// recorded as given.
const std::string StartRegistration =
    "RunProgram C:\\Windows\\system32\\regsvr32.exe \"c:\\Halvex Audio\\Brivo.dll\" show=5";
const std::string TellComplete = "ShowMessage [Setup Complete] You May Delete The Setup Directory style=0x40 lang=9";
const std::string ExitZero = "Exit 0";
const std::string ExitOne = "Exit 1";

// A failure message as the installer shows it: the caption of its questions, the error style.
std::string Told(const std::string& text)
{
    // Failure messages share the caption of the questions but use style 0x10.
    return "ShowMessage [Halvex Audio - Corvane Setup] " + text + " style=0x10 lang=9";
}

const std::string SourceFile = "D:\\Downloads\\Corvane\\Brivo.dll";
const std::string InstalledFile = "C:\\Halvex Audio\\Brivo.dll";

// The default system folder makes the tool the regsvr32.exe path that StartRegistration expects.
void RunInstaller(FakeSetupSystem& system, const std::string& systemFolder = "C:\\Windows\\system32")
{
    Installer installer(system, InstallPlan::ForWindows(systemFolder));
    installer.Run();
}

TEST(InstallerTest, OnAFreshMachineCopiesTheLibraryRegistersItAndReportsCompletion)
{
    FakeSetupSystem system;
    system.files[SourceFile] = "new library";

    RunInstaller(system);

    // The exclusion key goes first, before the location question. The source is checked before the
    // install folder is created. The copy is made twice, with no question, since nothing existed
    // at the destination.
    const std::vector<std::string> expected = {DeleteExclusion,     AskLocation, ReadCurrentFolder, CheckSource,
                                               CreateInstallFolder, FirstCopy,   SecondCopy,        StartRegistration,
                                               TellComplete,        ExitZero};
    EXPECT_EQ(expected, system.calls);
    EXPECT_EQ("new library", system.files[InstalledFile]);
}

// The installed file and its folder exist beforehand, so the fail-if-exists copy reports
// DestinationExists and the overwrite question decides what happens.
TEST(InstallerTest, OverwritesAnInstalledLibraryOnlyWhenTheUserSaysOk)
{
    struct Case {
        const char* name;
        int answer;
        const char* installedAfterwards;
        std::vector<std::string> expected;
    };
    // OK replaces the old library and goes on to register it; Cancel keeps the old library and
    // exits 0 without registering.
    const Case cases[] = {
        {"ok",
         SetupUi::AnswerOk,
         "new library",
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder, FirstCopy, AskOverwrite,
          SecondCopy, StartRegistration, TellComplete, ExitZero}},
        {"cancel",
         SetupUi::AnswerCancel,
         "old library",
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder, FirstCopy, AskOverwrite,
          ExitZero}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSetupSystem system;
        system.folders.insert("C:\\Halvex Audio");
        system.files[SourceFile] = "new library";
        system.files[InstalledFile] = "old library";
        // The first answer goes to the location question, the second to the overwrite question.
        system.answers = {SetupUi::AnswerOk, c.answer};

        RunInstaller(system);

        EXPECT_EQ(c.expected, system.calls);
        EXPECT_EQ(c.installedAfterwards, system.files[InstalledFile]);
    }
}

// One row per way the run can go wrong: a user's Cancel ends with exit code 0, a failed
// step with a message saying which step failed and why, and exit code 1.
TEST(InstallerTest, HandlesEveryFailureTheWayTheUserIsToldAboutIt)
{
    // A failed copy names where the library was to go: the source was read just before.
    const std::string copyFailed = "Setup Could Not Copy The Library To 'C:\\Halvex Audio\\Brivo.dll': ";
    struct Row {
        const char* situation;
        void (*arrange)(FakeSetupSystem&);
        std::vector<std::string> expected;
    };
    // After Cancel, or an answer of 0 that is neither OK nor Cancel, only the exclusion key is
    // gone. A missing source is caught by CanRead before CreateFolder. Every failure shows one
    // Told message followed by Exit 1. Exit code 5 appears in decimal, while 0xC0000005 appears in
    // hex.
    const Row rows[] = {
        {"the user cancels the location question: only the exclusion key is gone",
         [](FakeSetupSystem& s) { s.answers = {SetupUi::AnswerCancel}; },
         {DeleteExclusion, AskLocation, ExitZero}},
        {"no message box could be shown: taken as a refusal",
         [](FakeSetupSystem& s) { s.answers = {0}; },
         {DeleteExclusion, AskLocation, ExitZero}},
        {"the source is missing: told so before any folder is created",
         [](FakeSetupSystem& s) { s.files.erase(SourceFile); },
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource,
          Told("Setup Could Not Read The Library To Install 'D:\\Downloads\\Corvane\\Brivo.dll': The system cannot "
               "find the file specified"),
          ExitOne}},
        {"the install folder exists but nothing can be created in it: named as the destination",
         [](FakeSetupSystem& s) {
             // The folder exists, so CreateFolder succeeds, but the fail-if-exists copy cannot
             // create the file in it.
             s.folders.insert("C:\\Halvex Audio");
             s.readOnlyFolders.insert("C:\\Halvex Audio");
         },
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder, FirstCopy,
          Told(copyFailed + "Access is denied"), ExitOne}},
        {"the install folder cannot be created",
         [](FakeSetupSystem& s) { s.foldersCreatable = false; },
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder,
          Told("Setup Could Not Create The Install Folder 'C:\\Halvex Audio': Access is denied"), ExitOne}},
        {"the installed library is read-only: the overwrite fails after OK",
         [](FakeSetupSystem& s) {
             // The existing file makes the first copy report DestinationExists; after the default
             // OK, the overwrite copy is refused.
             s.folders.insert("C:\\Halvex Audio");
             s.files[InstalledFile] = "old library";
             s.readOnlyFiles.insert(InstalledFile);
         },
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder, FirstCopy, AskOverwrite,
          SecondCopy, Told(copyFailed + "Access is denied"), ExitOne}},
        {"the registration tool cannot be started",
         [](FakeSetupSystem& s) { s.toolStarts = false; },
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder, FirstCopy, SecondCopy,
          StartRegistration,
          Told("Setup Could Not Start The Registration Tool 'C:\\Windows\\system32\\regsvr32.exe': The system "
               "cannot find the file specified"),
          ExitOne}},
        {"the registration fails",
         [](FakeSetupSystem& s) { s.toolExitCode = 5; },
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder, FirstCopy, SecondCopy,
          StartRegistration,
          Told("The Registration Tool Could Not Register The Library 'C:\\Halvex Audio\\Brivo.dll': Exit Code 5"),
          ExitOne}},
        {"the registration tool crashes",
         [](FakeSetupSystem& s) { s.toolExitCode = 0xC0000005u; },
         {DeleteExclusion, AskLocation, ReadCurrentFolder, CheckSource, CreateInstallFolder, FirstCopy, SecondCopy,
          StartRegistration,
          Told("The Registration Tool Could Not Register The Library 'C:\\Halvex Audio\\Brivo.dll': Exit Code "
               "0xC0000005"),
          ExitOne}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        FakeSetupSystem system;
        system.files[SourceFile] = "new library";
        // Runs after the source is in place, so a row can also take the source away.
        row.arrange(system);

        RunInstaller(system);

        // The whole sequence must match, so a step run after a failure, or a message worded
        // differently, fails the row.
        EXPECT_EQ(row.expected, system.calls);
    }
}

TEST(InstallerTest, ReportsAFailureWhenTheRegistrationToolCannotBeFound)
{
    FakeSetupSystem system;
    system.files[SourceFile] = "new library";

    // An empty system folder leaves the plan without a tool, so the installer reports this after
    // copying and never calls RunProgram.
    RunInstaller(system, "");

    const std::vector<std::string> expected = {DeleteExclusion,
                                               AskLocation,
                                               ReadCurrentFolder,
                                               CheckSource,
                                               CreateInstallFolder,
                                               FirstCopy,
                                               SecondCopy,
                                               Told("Setup Could Not Find The Registration Tool 'regsvr32.exe'"),
                                               ExitOne};
    EXPECT_EQ(expected, system.calls);
}

// The registration reads the library's path into 260 characters, terminator included.
TEST(InstallerTest, RefusesUpFrontAnInstallPathTooLongToBeRegistered)
{
    const std::string name = "libBrivo.so";
    // 259 is the longest path that fits 260 characters with its terminator; 260 and 400 do not
    // fit.
    for (const std::size_t length : {std::size_t(259), std::size_t(260), std::size_t(400)}) {
        SCOPED_TRACE(length);
        // "/" + folder name + "/" + name is the library's path.
        const std::string folder = "/" + std::string(length - 2 - name.size(), 'x');
        const InstallPlan plan = InstallPlan::ForFolder(folder, name, "/usr/bin/corvane-regsvr");
        ASSERT_EQ(length, plan.destinationFile.size());
        FakeSetupSystem system;
        // A Cancel at the location question ends an accepted path with Exit 0, which tells it
        // apart from a refusal that comes before any question.
        system.answers = {SetupUi::AnswerCancel};

        Installer(system, plan).Run();

        const std::vector<std::string> refused = {
            DeleteExclusion,
            Told("The Install Path Is Too Long To Be Registered (259 Characters At Most) '" + plan.destinationFile +
                 "'"),
            ExitOne};
        // For 259 only the last call is checked, because the earlier calls contain the long path.
        if (length < 260) EXPECT_EQ(ExitZero, system.calls.back()) << "asked, and cancelled";
        else EXPECT_EQ(refused, system.calls);
    }
}

// The source path (directory + "\Brivo.dll" + terminator) must fit 1001 bytes,
// and the directory must fit the 1000-character buffer it is read into.
TEST(InstallerTest, RefusesACurrentDirectoryWhoseSourcePathWouldNotFitItsBuffer)
{
    const std::string tooLong =
        "ShowMessage [Halvex Audio - Corvane Setup] The Path Of The Setup Directory Is Too Long. Move "
        "The Setup Directory To A Shorter Path And Run Setup Again style=0x10 lang=9";
    const std::string unreadable =
        "ShowMessage [Halvex Audio - Corvane Setup] Setup Could Not Read The Path Of The Setup "
        "Directory style=0x10 lang=9";
    struct Case {
        std::size_t length;  // of the current directory; 0 for one that cannot be read
        bool installs;
        std::string refusal;
    };
    const Case cases[] = {
        {1001 - 1 - 10, true, ""},  // 990 + "\Brivo.dll" (10) + terminator = 1001 bytes
        {1001 - 1 - 10 + 1, false, tooLong},
        {999, false, tooLong},   // fits the 1000-character buffer, not the source path
        {1000, false, tooLong},  // does not fit the buffer with its terminator
        {5000, false, tooLong},
        {0, false, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        FakeSetupSystem system;
        if (c.length == 0) {
            system.currentFolderReadable = false;
        } else {
            // 'D:\' plus length - 3 letters makes a folder of exactly length characters.
            system.currentFolder = "D:\\" + std::string(c.length - 3, 'x');
            system.folders.insert(system.currentFolder);
        }
        // In the unreadable case the source sits in the default folder, but the run stops before
        // the source is checked.
        system.files[system.currentFolder + "\\Brivo.dll"] = "new library";

        RunInstaller(system);

        // Refused before the install folder is created: nothing is left behind.
        const std::vector<std::string> start = {DeleteExclusion, AskLocation, ReadCurrentFolder};
        // At least one call must follow the first three, so both slices below are valid.
        ASSERT_GE(system.calls.size(), start.size() + 1);
        EXPECT_EQ(start, std::vector<std::string>(system.calls.begin(), system.calls.begin() + 3));
        if (c.installs) {
            EXPECT_EQ("new library", system.files[InstalledFile]);
        } else {
            const std::vector<std::string> rest = {c.refusal, ExitOne};
            EXPECT_EQ(rest, std::vector<std::string>(system.calls.begin() + 3, system.calls.end()));
            EXPECT_EQ(0u, system.files.count(InstalledFile));
            EXPECT_EQ(0u, system.folders.count("C:\\Halvex Audio"));
        }
        EXPECT_EQ(c.installs ? ExitZero : ExitOne, system.calls.back());
    }
}

}  // namespace
