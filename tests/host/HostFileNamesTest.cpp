// The host program takes every path it is given (input, output and its folder, preset,
// automation, saved preset, library) in any language, and names them as typed in its
// messages. The program is started as a user starts it: on Windows from a UTF-16 command
// line, natively from UTF-8 arguments. The test reaches the files through std::filesystem's
// own UTF-8 conversion.
#include "host/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
// Runs the host program as a child process on files and folders whose names hold non-ASCII
// letters. It checks that the program renders, saves presets and names paths in its messages as
// they were typed. SetUp builds a folder for each test with a tone file, an automation file, a
// copy of the library, and warm.cvp saved by a first run. Host puts the library and -q in front of
// the arguments and hands them to Run. Run starts the program through CreateProcessW or
// posix_spawn and sends both output streams to a new file for each run. Renders are compared
// sample for sample with a reference render, and temporary files are found by ".part-" in their
// names.
extern char** environ;
#endif

using namespace corvane;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // The code stays -1 when the program could not be started or did not end, or, on POSIX, did
    // not exit normally.
    int code = -1;
    std::string messages;  // standard output and error
};

// A 32-bit float stereo WAV file of two tones, written out byte by byte.
std::string ToneFile()
{
    // 11025 frames at 44100 Hz are a quarter second. A frame is 8 bytes, two 4-byte floats, so the
    // data is 88,200 bytes and the RIFF size is 36 + 88,200.
    constexpr std::uint32_t rate = 44100, frames = 11025, channels = 2, bytesPerFrame = 8;
    std::string bytes;
    // Puts the low byte first, so the file is little-endian on any machine.
    auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i));
    };
    bytes += "RIFF";
    put(36 + frames * bytesPerFrame, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(3, 2);  // IEEE float
    put(channels, 2);
    put(rate, 4);
    put(rate * bytesPerFrame, 4);
    put(bytesPerFrame, 2);
    put(32, 2);
    bytes += "data";
    put(frames * bytesPerFrame, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float left = 0.5f * float(std::sin(2 * 3.14159265358979 * 440 * i / rate));
        const float right = 0.5f * float(std::sin(2 * 3.14159265358979 * 997 * i / rate));
        for (float sample : {left, right}) {
            std::uint32_t bits = 0;
            static_assert(sizeof bits == sizeof sample, "a float is 32 bits");
            std::memcpy(&bits, &sample, sizeof bits);
            put(bits, 4);
        }
    }
    return bytes;
}

// Only the file name, as UTF-8, so that copies of the library can go into any of the test's
// folders under the same name.
const std::string libraryName = fs::path(BRIVO_LIBRARY).filename().u8string();

class HostFileNames : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the test, so tests cannot disturb each other's files.
        dir = fs::temp_directory_path() /
              ("corvane-names-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a failed earlier run left, since TearDown keeps the folder when a test
        // fails.
        fs::remove_all(dir);
        for (const char* folder : {"Musik Jürgen", "日本"}) fs::create_directories(dir / fs::u8path(folder));
        Write("in.wav", ToneFile());
        Write("moves.txt", "PanL 0.05 0.2 10 40 linear\nGainR 0.1 0.15 10 14 square\n");
        fs::copy_file(fs::u8path(BRIVO_LIBRARY), dir / fs::u8path(libraryName));
        // Every test that loads warm.cvp relies on this run, so SetUp stops the test if it fails.
        const Outcome saved = Host({"--set", "PanR=35", "--set", "GainL=12", "--save-preset", Path("warm.cvp")});
        ASSERT_EQ(saved.code, 0) << saved.messages;
    }
    void TearDown() override
    {
        std::error_code stillOpen;  // see Run
        // The error_code overload keeps a file still held open by a lingering process from
        // throwing here. Such a folder is left in place.
        if (!HasFailure()) fs::remove_all(dir, stillOpen);
    }

    // The UTF-8 path of name in the test's folder.
    std::string Path(const std::string& name) const { return dir.u8string() + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        // Writes through u8path, so a name in any language becomes the system's own form of the
        // path.
        std::ofstream(fs::u8path(Path(name)), std::ios::binary) << bytes;
    }

    std::string Contents(const std::string& name) const
    {
        std::ifstream in(fs::u8path(Path(name)), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<float> Samples(const std::string& name) const
    {
        std::string error;
        std::unique_ptr<AudioReader> reader = OpenAudioReader(Path(name), error);
        EXPECT_NE(reader, nullptr) << error;
        if (reader == nullptr) return {};
        // The block holds 4096 frames. Read returns frames, so got times the channel count samples
        // are kept from each block.
        std::vector<float> samples, block(4096 * std::size_t(reader->Info().channels));
        for (std::int64_t got; (got = reader->Read(block.data(), 4096)) > 0;)
            samples.insert(samples.end(), block.begin(), block.begin() + got * reader->Info().channels);
        return samples;
    }

    // Temporary files anywhere under the test's folder.
    std::vector<std::string> PartFiles() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string name = entry.path().filename().u8string();
            // The name is matched anywhere because temporary files are only known by this part of
            // their name.
            if (name.find(".part-") != std::string::npos) found.push_back(name);
        }
        return found;
    }

    // Runs the host with --library (the copy in the test's folder unless given) and -q; its
    // messages go to a file in the test's folder.
    Outcome Host(std::vector<std::string> args, const std::string& library = "") const
    {
        // runs is mutable so the const Host can give each run its own messages file:
        // messages-1.txt, messages-2.txt and so on.
        args.insert(args.begin(), {"--library", library.empty() ? Path(libraryName) : library, "-q"});
        return Run(args, "messages-" + std::to_string(++runs) + ".txt");
    }

#ifdef _WIN32
    // CreateProcessW with the arguments quoted (none holds a quote or ends in a backslash).
    // A Wine service the host starts (its desktop) inherits the host's output and keeps it
    // open for a moment after the host ends: each run gets a file of its own, shared fully.
    Outcome Run(const std::vector<std::string>& args, const std::string& messages) const
    {
        // Every argument is quoted and converted from UTF-8 to UTF-16, so names with spaces and
        // non-ASCII letters reach the program whole.
        std::wstring line = L"\"" + fs::u8path(CORVANE_HOST_PROGRAM).wstring() + L"\"";
        for (const std::string& arg : args) line += L" \"" + fs::u8path(arg).wstring() + L"\"";
        // The handle is made inheritable, and CreateProcessW below is told to inherit, so the
        // child can write its output and errors into the file.
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE file = CreateFileW(fs::u8path(Path(messages)).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << Path(messages) << ": error " << GetLastError();
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = file;
        startup.hStdError = file;
        PROCESS_INFORMATION process = {};
        Outcome outcome;
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            // The wait is at most 120,000 ms, two minutes, after which the host counts as hanging.
            EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0) << "the host hangs";
            DWORD code = 0;
            // An exit code is taken only from a process that has ended, so a timed-out run keeps
            // -1.
            if (GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE) outcome.code = int(code);
            // Ends a host that is still running after the wait, so the test can go on.
            TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        }
        CloseHandle(file);
        // The file is read only after this side's handle is closed.
        outcome.messages = Contents(messages);
        return outcome;
    }
#else
    Outcome Run(const std::vector<std::string>& args, const std::string& messages) const
    {
        // posix_spawn takes an array of char pointers, so the strings' pointers are cast, and the
        // list ends in nullptr.
        std::vector<char*> argv = {const_cast<char*>(CORVANE_HOST_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output goes to the messages file, opened as the child starts and readable by
        // the user alone.
        posix_spawn_file_actions_addopen(&actions, 1, Path(messages).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard error is made a copy of standard output, so both streams land in one file in
        // the order they were written.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        Outcome outcome;
        // Passing environ gives the child the test's own environment.
        const int failed = posix_spawn(&child, CORVANE_HOST_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The code is set only for a normal exit. A signal or a failed wait leaves -1.
        if (failed != 0) ADD_FAILURE() << "posix_spawn failed: " << failed;
        else if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
        outcome.messages = Contents(messages);
        return outcome;
    }
#endif

    fs::path dir;
    mutable int runs = 0;
};

// Each row names some of the files in other languages; every run renders the same audio.
struct Names {
    const char* input;
    const char* output;
    const char* preset;
    const char* automation;
    const char* libraryFolder;  // "" for the library in the test's folder
};

// Each row moves a different file into a non-ASCII name, including the library's folder in the
// last two rows.
const Names renders[] = {
    {"日本.wav", "out.wav", "warm.cvp", "moves.txt", ""},
    {"in.wav", "café-out.wav", "warm.cvp", "moves.txt", ""},
    {"in.wav", "Musik Jürgen/out.wav", "warm.cvp", "moves.txt", ""},
    {"in.wav", "out.wav", "Musik Jürgen/café.cvp", "日本/moves.txt", "Musik Jürgen/"},
    {"Musik Jürgen/日本.wav", "日本/café-out.wav", "日本/Jürgen.cvp", "café.txt", "日本/"},
};

TEST_F(HostFileNames, RendersWithEveryPathNamedInAnyLanguage)
{
    const Outcome reference =
        Host({"--preset", Path("warm.cvp"), "--automation", Path("moves.txt"), Path("in.wav"), Path("reference.wav")});
    ASSERT_EQ(reference.code, 0) << reference.messages;
    const std::vector<float> expected = Samples("reference.wav");
    ASSERT_FALSE(expected.empty());

    for (const Names& names : renders) {
        SCOPED_TRACE(std::string(names.input) + " -> " + names.output + ", " + names.preset + ", " + names.automation +
                     ", " + names.libraryFolder + libraryName);
        // A copy is made only when the row renames a file. overwrite_existing is needed because
        // earlier rows leave files under the same names.
        for (const auto& copy : {std::pair<const char*, const char*>{"in.wav", names.input},
                                 {"warm.cvp", names.preset},
                                 {"moves.txt", names.automation}})
            if (std::string(copy.first) != copy.second)
                fs::copy_file(fs::u8path(Path(copy.first)), fs::u8path(Path(copy.second)),
                              fs::copy_options::overwrite_existing);
        // The library is copied under the row's folder, and Host gets that path in place of the
        // default copy.
        const std::string library = Path(names.libraryFolder + libraryName);
        fs::copy_file(fs::u8path(BRIVO_LIBRARY), fs::u8path(library), fs::copy_options::overwrite_existing);

        const Outcome run = Host({"--preset", Path(names.preset), "--automation", Path(names.automation),
                                  Path(names.input), Path(names.output)},
                                 library);
        EXPECT_EQ(run.code, 0) << run.messages;
        // With -q a good run prints nothing, so any message fails the row.
        EXPECT_EQ(run.messages, "");
        // Compares the samples exactly, since the names alone must not change the audio.
        EXPECT_TRUE(Samples(names.output) == expected) << "the output differs from the reference render";
        EXPECT_EQ(PartFiles(), std::vector<std::string>());
        // Removed so the next row writes a new file rather than replacing this one.
        fs::remove(fs::u8path(Path(names.output)));
    }
}

TEST_F(HostFileNames, SavesAPresetUnderANameInAnyLanguage)
{
    for (const char* name : {"Musik Jürgen/日本.cvp", "café.cvp"}) {
        SCOPED_TRACE(name);
        const Outcome run = Host({"--set", "PanR=35", "--set", "GainL=12", "--save-preset", Path(name)});
        EXPECT_EQ(run.code, 0) << run.messages;
        // The arguments are the same as SetUp's save, so the bytes must equal warm.cvp whatever
        // the new name is.
        EXPECT_EQ(Contents(name), Contents("warm.cvp"));
        EXPECT_EQ(PartFiles(), std::vector<std::string>());
    }
}

TEST_F(HostFileNames, MessagesNameTheFilesAsTyped)
{
    const struct {
        std::vector<std::string> args;
        std::string named;
    } failures[] = {
        {{Path("日本-missing.wav"), Path("out.wav")}, Path("日本-missing.wav") + ": "},
        {{Path("in.wav"), Path("Musik Jürgen-missing/out.wav")}, Path("Musik Jürgen-missing/out.wav") + ": "},
        {{"--preset", Path("café-missing.cvp"), Path("in.wav"), Path("out.wav")}, Path("café-missing.cvp") + ": "},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.named);
        const Outcome run = Host(failure.args);
        // Each of these failures ends with exit code 1, and the message must contain the path
        // exactly as it was passed.
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.messages.find(failure.named), std::string::npos) << run.messages;
    }
}

}  // namespace
