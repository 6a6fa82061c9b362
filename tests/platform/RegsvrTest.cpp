// The native registration tool: it loads a server library, calls its
// registration entry point on a thread with COM initialised, and tells the
// outcome through its output and exit code.
#include "platform/com.h"
#include "platform/module.h"
#include "platform/registry.h"

#include "InprocTestServer.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace {

// What one run of the tool left behind: exitCode stays -1 unless the child exited normally, and
// output and errors hold what it wrote to standard output and standard error.
struct Outcome {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Reads the whole file into a string through the stream's buffer; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets its own TempRegistry, whose Directory holds the capture files and whose Path is
// the registry file the tool reports and the test's own registry calls read.
class RegsvrTest : public ::testing::Test {
protected:
    // Runs corvane-regsvr with the arguments in folder (the test's own when empty), the
    // environment variable `forced` set to make the server's entry points return that result,
    // and `prepare` run in the child just before it starts corvane-regsvr.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& folder = "", const char* forced = nullptr,
                const std::function<void()>& prepare = nullptr)
    {
        // Both capture files live in the test's temporary directory, so the parent can read them
        // after the child has exited.
        const std::string outputPath = registry.Directory() + "/stdout";
        const std::string errorsPath = registry.Directory() + "/stderr";
        // The tool runs in a forked child, so chdir, setenv and prepare change only that process,
        // never the test runner.
        pid_t child = ::fork();
        if (child == 0) {
            // Exit code 100 marks a folder that could not be entered, so it cannot be mistaken for
            // one of the tool's own codes.
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(100);
            if (forced != nullptr) ::setenv(testServerResultVariable, forced, 1);
            // O_TRUNC empties what an earlier Run in the same test wrote, so each Outcome holds
            // only this run's text.
            int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // prepare runs after the redirection, so anything it prints is captured, and before
            // execv, so the environment or identity it sets is inherited by the tool.
            if (prepare) prepare();
            // argv starts with the tool's own path as its name, then the arguments, and ends with
            // the null pointer execv needs.
            std::vector<char*> argv{const_cast<char*>(REGSVR_PATH)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(REGSVR_PATH, argv.data());
            ::_exit(101);
        }
        Outcome outcome;
        int status = 0;
        // exitCode is set only when the fork worked, the wait returned this child and it exited
        // normally; a child killed by a signal leaves -1, while an execv that fails shows as 101.
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
            outcome.exitCode = WEXITSTATUS(status);
        // The files are read whatever the exit code, so assertion messages can show what the tool
        // wrote.
        outcome.output = ReadFile(outputPath);
        outcome.errors = ReadFile(errorsPath);
        return outcome;
    }

    std::string RegisteredPath()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, testServerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
        char path[1024] = {};
        // The buffer starts zeroed and one byte is held back from size, so the string stays
        // terminated even when the value fills the rest.
        DWORD size = sizeof path - 1;
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
        return path;
    }

    TempRegistry registry;
};

// Registration is checked by exit code, by the exact success line and by the key's value; creating
// the object afterwards shows the written entry is enough for CoCreateInstance in this process.
TEST_F(RegsvrTest, RegistersTheServerWhichCanThenBeCreated)
{
    Outcome outcome = Run({TEST_SERVER_PATH});
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    EXPECT_EQ(std::string("DllRegisterServer in ") + TEST_SERVER_PATH + " succeeded.\n", outcome.output);
    EXPECT_EQ(TEST_SERVER_PATH, RegisteredPath()) << "the server wrote its own full path";

    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ITestValue* object = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestValue,
                                     reinterpret_cast<void**>(&object)));
    EXPECT_EQ(testValue, object->Value());
    object->Release();
    // Called after the last Release so the server library can be let go before COM is
    // uninitialised.
    CoFreeUnusedLibraries();
    CoUninitialize();
}

TEST_F(RegsvrTest, UnregistersWithTheUOption)
{
    // Registering first gives the loop something to remove; its second pass unregisters a server
    // that is already gone and still expects success.
    ASSERT_EQ(0, Run({TEST_SERVER_PATH}).exitCode);
    // Covers the slash form in lower case and the dash form in upper case.
    for (const char* option : {"/u", "-U"}) {
        Outcome outcome = Run({option, TEST_SERVER_PATH});
        EXPECT_EQ(0, outcome.exitCode) << option;
        EXPECT_EQ(std::string("DllUnregisterServer in ") + TEST_SERVER_PATH + " succeeded.\n", outcome.output);
        EXPECT_EQ("<none>", RegisteredPath()) << option;
    }
}

TEST_F(RegsvrTest, PrintsNothingWithTheSOption)
{
    Outcome outcome = Run({"/s", TEST_SERVER_PATH});
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ("", outcome.output);
    // Silence covers failures too: a missing library still exits with 3 but writes nothing to
    // standard error.
    outcome = Run({"-s", registry.Directory() + "/missing.so"});
    EXPECT_EQ(3, outcome.exitCode);
    EXPECT_EQ("", outcome.errors);
}

TEST_F(RegsvrTest, ShowsItsHelpOnStandardOutputAndRegistersNothing)
{
    Outcome outcome = Run({"--help", TEST_SERVER_PATH});
    EXPECT_EQ(0, outcome.exitCode);
    // A find result of 0 means the output begins with the usage line.
    EXPECT_EQ(0u, outcome.output.find("Usage: corvane-regsvr")) << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find("CORVANE_REGISTRY")) << outcome.output;
    EXPECT_EQ("", outcome.errors);
    // The library named after --help must be left unregistered.
    EXPECT_EQ("<none>", RegisteredPath());
}

TEST_F(RegsvrTest, FindsABareLibraryNameInTheCurrentFolder)
{
    const std::string path = TEST_SERVER_PATH;
    const std::size_t slash = path.rfind('/');
    // Only the file name is passed, with the library's folder as the working directory; the key
    // holding the full path shows the library was found there.
    Outcome outcome = Run({path.substr(slash + 1)}, path.substr(0, slash));
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    EXPECT_EQ(path, RegisteredPath());
}

TEST_F(RegsvrTest, TellsEachKindOfFailureByItsExitCode)
{
    // The platform library loads but exports no registration entry point.
    char platformLibrary[MAX_PATH];
    // The library that defines CoTaskMemAlloc is located from that function's address and serves
    // as a real library that has no registration entry point.
    ASSERT_GT(GetModuleFileNameA(ModuleFromAddress(reinterpret_cast<const void*>(&CoTaskMemAlloc)), platformLibrary,
                                 MAX_PATH),
              0u);
    // Each case pairs arguments and a forced result (hex text for the server's environment, or
    // null) with the exit code expected: 1 for usage, 3 for loading, 4 for a missing entry point,
    // 5 for a failing entry point.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* forced;
        int exitCode;
        const char* message;
    } cases[] = {
        {"no library named", {}, nullptr, 1, "Usage: corvane-regsvr"},
        {"an unknown option", {"-x", TEST_SERVER_PATH}, nullptr, 1, "Usage: corvane-regsvr"},
        {"a library that does not exist", {registry.Directory() + "/missing.so"}, nullptr, 3, "failed to load"},
        {"a file that is no library", {registry.Path()}, nullptr, 3, "failed to load"},
        {"a library without the entry point",
         {platformLibrary},
         nullptr,
         4,
         "entry-point DllRegisterServer was not found"},
        {"a registration that fails", {TEST_SERVER_PATH}, "80004005", 5, "failed: unspecified failure (0x80004005)"},
        {"an unregistration that fails",
         {"/u", TEST_SERVER_PATH},
         "80070005",
         5,
         "failed: access denied; registry file "},
    };
    // The store file must exist for "a file that is no library" to name a real file.
    HKEY key = nullptr;
    // The key is closed at once; only the registry file its creation leaves behind is needed.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    RegCloseKey(key);
    for (const Case& c : cases) {
        // Exit code and message are checked separately, so a case that fails shows both.
        Outcome outcome = Run(c.arguments, "", c.forced);
        EXPECT_EQ(c.exitCode, outcome.exitCode) << c.what;
        EXPECT_NE(std::string::npos, outcome.errors.find(c.message)) << c.what << ": " << outcome.errors;
    }
}

}  // namespace

namespace {

// Text written over the registry file makes the store unreadable; the tool must exit with 5 and
// name the file and the reason in words as well as the result code.
TEST_F(RegsvrTest, SaysInWordsThatTheRegistryFileIsDamagedAndNamesIt)
{
    std::ofstream(registry.Path()) << "not a registry\n";
    const Outcome outcome = Run({TEST_SERVER_PATH});
    EXPECT_EQ(5, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.errors.find("is damaged: it is not a well-formed registry")) << outcome.errors;
    EXPECT_NE(std::string::npos, outcome.errors.find("registry file " + registry.Path())) << outcome.errors;
    EXPECT_NE(std::string::npos, outcome.errors.find("0x800703F1")) << outcome.errors;
}

}  // namespace

namespace {

TEST_F(RegsvrTest, RefusesARegistryFileOthersCouldChangeNamingItAndTheReason)
{
    HKEY key = nullptr;
    // Creating a key makes the registry file exist so that its mode can be changed.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software", &key));
    RegCloseKey(key);
    // Mode 0660 lets the file's group write it.
    ASSERT_EQ(0, ::chmod(registry.Path().c_str(), 0660));
    // Read before the run, so comparing it afterwards shows the refused tool changed nothing.
    const std::string before = ReadFile(registry.Path());

    const Outcome outcome = Run({TEST_SERVER_PATH});
    EXPECT_EQ(5, outcome.exitCode);
    EXPECT_EQ("", outcome.output);
    EXPECT_NE(std::string::npos, outcome.errors.find(registry.Path() + " is writable by its group")) << outcome.errors;
    EXPECT_EQ(before, ReadFile(registry.Path()));
}

TEST_F(RegsvrTest, WithoutAHomeFolderOrARegistrySettingSaysSoAndWritesNothing)
{
    // Only root can take the id of a user the database does not know, so other users skip.
    if (::geteuid() != 0) GTEST_SKIP() << "taking the id of a user the user database does not know needs root";
    // Counting up from 60000 finds the first id with no entry in the user database, so no home
    // folder can be found for it.
    uid_t stranger = 60000;
    while (::getpwuid(stranger) != nullptr) ++stranger;
    // Where a store used to be made for such a user, for any other user to plant first.
    const std::string predictable = "/tmp/corvane-registry-" + std::to_string(stranger);
    // Leftovers are removed first, so the later exists check can only be true if this run made the
    // file.
    std::filesystem::remove(predictable);
    std::filesystem::remove(predictable + ".lock");

    // HOME, XDG_CONFIG_HOME and CORVANE_REGISTRY are cleared and the identity is dropped in the
    // child after the capture files were opened; groups and gid are set before uid because setuid
    // gives up the privilege they need, and 102 marks a failed change.
    const Outcome outcome = Run({TEST_SERVER_PATH}, "", nullptr, [stranger] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("CORVANE_REGISTRY");
        if (::setgroups(0, nullptr) != 0 || ::setgid(stranger) != 0 || ::setuid(stranger) != 0) ::_exit(102);
    });
    EXPECT_EQ(5, outcome.exitCode) << outcome.output;
    EXPECT_NE(std::string::npos, outcome.errors.find("HOME is not set")) << outcome.errors;
    EXPECT_NE(std::string::npos, outcome.errors.find("CORVANE_REGISTRY")) << outcome.errors;
    // The tool must not fall back to a store under /tmp.
    EXPECT_FALSE(std::filesystem::exists(predictable));
    // The files are removed again even when an expectation above failed.
    std::filesystem::remove(predictable);
    std::filesystem::remove(predictable + ".lock");
}

}  // namespace

namespace {

// True once another process holds the lock on the store's lock file.
bool LockHeldElsewhere(const std::string& store)
{
    // A missing lock file counts as not held, which keeps the polling loop waiting.
    const int fd = ::open((store + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A non-blocking shared lock fails with EWOULDBLOCK only while another open file holds it
    // exclusively; any other failure counts as not held, and a lock that was taken is dropped by
    // close.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The tool's messages begin with its name as it was started: "corvane-regsvr", or the
// wrapped program's file name where an emulator's wrapper starts it. The name is
// checked and dropped, leaving the message from its ": ".
std::string WithoutToolName(const std::string& errors)
{
    // Example: "corvane-regsvr: waiting …" becomes ": waiting …"; text without the name at its
    // start or without ": " is returned whole, so a find at 0 fails visibly.
    const std::size_t colon = errors.find(": ");
    if (errors.rfind("corvane-regsvr", 0) != 0 || colon == std::string::npos) return errors;
    return errors.substr(colon);
}

TEST_F(RegsvrTest, AWaitForALockAHungRegistrationHoldsIsToldAndGivenUp)
{
    // The first registration hangs inside DllRegisterServer, holding the store's lock.
    const pid_t hung = ::fork();
    ASSERT_NE(-1, hung);
    if (hung == 0) {
        ::setenv(testServerHangVariable, "1", 1);
        // Standard output goes to /dev/null while standard error stays the test runner's.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::execl(REGSVR_PATH, REGSVR_PATH, TEST_SERVER_PATH, static_cast<char*>(nullptr));
        ::_exit(101);
    }
    // Polls every 10 ms, at most 1000 times or about 10 s, until the hung child has taken the
    // lock; the assertion after it fails if it never did.
    for (int wait = 0; wait < 1000 && !LockHeldElsewhere(registry.Path()); ++wait) ::usleep(10 * 1000);
    ASSERT_TRUE(LockHeldElsewhere(registry.Path()));

    // The 0.2 s in both messages comes from the CORVANE_REGISTRY_WAIT value each run sets.
    const std::string waiting = ": waiting for the registry file " + registry.Path() +
                                ": another program holds its lock (giving up after 0.2 s)\n";
    const std::string gaveUp = "another program has held its lock " + registry.Path() +
                               ".lock for 0.2 s (a registration that does not end?); gave up waiting";
    const struct {
        std::vector<std::string> arguments;
        std::string errorsStart;  // the first line, or nothing at all with /s
    } cases[] = {
        {{TEST_SERVER_PATH}, waiting},
        {{"/u", TEST_SERVER_PATH}, waiting},
        {{"/s", TEST_SERVER_PATH}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // The wait limit is set only in the child, so each case gives up after 0.2 s rather than
        // the 30 s the tool otherwise announces.
        const Outcome outcome = Run(c.arguments, "", nullptr, [] { ::setenv("CORVANE_REGISTRY_WAIT", "0.2", 1); });
        // 6 is the exit code for giving up on the lock.
        EXPECT_EQ(6, outcome.exitCode);
        EXPECT_EQ("", outcome.output);
        EXPECT_EQ(0u, WithoutToolName(outcome.errors).find(c.errorsStart)) << outcome.errors;
        // With /s all of standard error must be empty; otherwise the give-up text must appear as
        // well as the waiting line.
        if (c.errorsStart.empty()) EXPECT_EQ("", outcome.errors);
        else EXPECT_NE(std::string::npos, outcome.errors.find(gaveUp)) << outcome.errors;
    }

    // Once the hung registration is gone, its lock goes with it.
    ASSERT_EQ(0, ::kill(hung, SIGKILL));
    // Killing and reaping the hung child closes its files, and its flock lock goes with them.
    ASSERT_EQ(hung, ::waitpid(hung, nullptr, 0));
    // This run must register with no waiting message at all.
    const Outcome outcome = Run({TEST_SERVER_PATH}, "", nullptr, [] { ::setenv("CORVANE_REGISTRY_WAIT", "0.2", 1); });
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    EXPECT_EQ("", outcome.errors);
}

// The test holds the lock and a thread drops it after 300 ms, so the tool must wait, announce the
// default 30 s limit, then carry on and register.
TEST_F(RegsvrTest, ALockReleasedDuringTheWaitLetsTheRegistrationGoOn)
{
    // O_CLOEXEC keeps this locked descriptor from passing into the tool across execv.
    const int lock = ::open((registry.Path() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_LE(0, lock);
    ASSERT_EQ(0, ::flock(lock, LOCK_EX));
    std::thread release([lock] {
        ::usleep(300 * 1000);
        ::flock(lock, LOCK_UN);
    });
    const Outcome outcome = Run({TEST_SERVER_PATH});
    // Joined before close, so the unlock runs on a descriptor that is still open.
    release.join();
    ::close(lock);
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    EXPECT_EQ(": waiting for the registry file " + registry.Path() +
                  ": another program holds its lock (giving up after 30 s)\n",
              WithoutToolName(outcome.errors));
    EXPECT_EQ(TEST_SERVER_PATH, RegisteredPath());
}

}  // namespace
