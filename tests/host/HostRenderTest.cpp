// The host program end to end: real files in, real files out, compared with sox.
#include "host/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Audio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

struct Outcome {
    int code = -1;
    std::string errors;
};

class HostRender : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system("command -v sox >/dev/null"), 0) << "sox is needed (scripts/setup.sh installs it)";
        dir = fs::temp_directory_path() /
              ("corvane-host-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    static void Shell(const std::string& command)
    {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Runs the host on the library file with the given arguments.
    Outcome Host(const std::string& args, const std::string& environment = "", bool byLibrary = true) const
    {
        const std::string errors = Path("stderr.txt");
        const std::string command = environment + " " + CORVANE_HOST_PROGRAM +
                                    (byLibrary ? std::string(" --library ") + BRIVO_LIBRARY : "") + " -q " + args +
                                    " 2>" + errors;
        Outcome outcome;
        const int status = std::system(command.c_str());
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        outcome.errors = text.str();
        return outcome;
    }

    static Audio Read(const std::string& path)
    {
        Audio audio;
        std::string error;
        std::unique_ptr<AudioReader> reader = OpenAudioReader(path, error);
        EXPECT_NE(reader, nullptr) << error;
        if (reader == nullptr) return audio;
        audio.channels = reader->Info().channels;
        audio.rate = reader->Info().sampleRate;
        std::vector<float> block(4096 * std::size_t(audio.channels));
        for (std::int64_t got; (got = reader->Read(block.data(), 4096)) > 0;)
            audio.samples.insert(audio.samples.end(), block.begin(), block.begin() + got * audio.channels);
        return audio;
    }

    // A stereo float file of constant samples (left, right), written directly.
    void WriteConstant(const std::string& path, float left, float right, int frames, int rate)
    {
        SF_INFO info = {};
        info.channels = 2;
        info.samplerate = rate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<float> samples;
        for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
        EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
        sf_close(file);
    }

    static double LargestDifference(const Audio& a, const Audio& b)
    {
        EXPECT_EQ(a.samples.size(), b.samples.size());
        double largest = 0.0;
        for (std::size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i)
            largest = std::max(largest, std::fabs(double(a.samples[i]) - double(b.samples[i])));
        return largest;
    }

    // Files in the folder besides the ones named: a failed run must leave none behind.
    std::vector<std::string> StrayFiles(const std::vector<std::string>& expected) const
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "stderr.txt" && std::find(expected.begin(), expected.end(), name) == expected.end())
                stray.push_back(name);
        }
        return stray;
    }

    fs::path dir;
};

// Two tones, one per channel, at 48 kHz, in the sample format sox is told.
const char* const toneSynth = "synth 1.5 sine 440 sine 997 gain -3";

TEST_F(HostRender, DefaultSettingsMixAsSoxRemixDoesForEverySampleFormat)
{
    // At the defaults each output is 0.8 of its own side and 0.2 of the other.
    for (const std::string format : {"-b 32 -e floating-point", "-b 16 -e signed-integer", "-b 24 -e signed-integer"}) {
        SCOPED_TRACE(format);
        Shell("sox -n -r 48000 -c 2 " + format + " " + Path("in.wav") + " " + toneSynth);
        Shell("sox " + Path("in.wav") + " -b 32 -e floating-point " + Path("sox.wav") +
              " remix 1v0.8,2v0.2 1v0.2,2v0.8");
        const Outcome run = Host(Path("in.wav") + " " + Path("out.wav"));
        ASSERT_EQ(run.code, 0) << run.errors;
        const Audio out = Read(Path("out.wav"));
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.rate, 48000);
        EXPECT_EQ(out.samples.size(), std::size_t(2 * 72000));
        // Float rounding of the product and sum (a few parts in 1e8) plus sox's 32-bit integers.
        EXPECT_LT(LargestDifference(out, Read(Path("sox.wav"))), 1e-6);
    }
}

TEST_F(HostRender, BypassGivesTheInputBitForBit)
{
    Shell("sox -n -r 44100 -c 2 -b 32 -e floating-point " + Path("in.wav") + " " + toneSynth);
    const Outcome run = Host("--bypass " + Path("in.wav") + " " + Path("out.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    const Audio in = Read(Path("in.wav"));
    const Audio out = Read(Path("out.wav"));
    ASSERT_EQ(in.samples.size(), out.samples.size());
    EXPECT_EQ(std::memcmp(in.samples.data(), out.samples.data(), in.samples.size() * sizeof(float)), 0);
}

TEST_F(HostRender, MonoInputPassesThroughUnchanged)
{
    Shell("sox -n -r 48000 -c 1 -b 32 -e floating-point " + Path("in.wav") + " synth 0.5 sine 300");
    const Outcome run = Host(Path("in.wav") + " " + Path("out.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    const Audio out = Read(Path("out.wav"));
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(LargestDifference(out, Read(Path("in.wav"))), 0.0);
}

TEST_F(HostRender, APresetSavedInOneRunGivesTheSameOutputInAnother)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " " + toneSynth);
    Outcome run = Host("--set PanL=20 --set gainr=12 --save-preset " + Path("warm.cvp") + " " + Path("in.wav") + " " +
                       Path("set.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(fs::file_size(Path("warm.cvp")), 92u);
    run = Host("--preset " + Path("warm.cvp") + " " + Path("in.wav") + " " + Path("preset.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    run = Host(Path("in.wav") + " " + Path("default.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;

    EXPECT_EQ(LargestDifference(Read(Path("set.wav")), Read(Path("preset.wav"))), 0.0);
    EXPECT_GT(LargestDifference(Read(Path("set.wav")), Read(Path("default.wav"))), 0.01);
}

TEST_F(HostRender, ALinearPanRampMovesInStepsAtThe20MillisecondPoints)
{
    // Left input 0.5, right silent; PanL rises from display 0 to 50 (internal 0 to 1)
    // over the first second. At 48 kHz a step is 960 frames; the share of the left
    // sent right is re-evaluated at each step's first frame and held for the step.
    WriteConstant(Path("in.wav"), 0.5f, 0.0f, 72000, 48000);
    std::ofstream(Path("ramp.txt")) << "# a ramp\nPanL 0 1 0 50 linear\n";
    const Outcome run =
        Host("--block 4800 --automation " + Path("ramp.txt") + " " + Path("in.wav") + " " + Path("out.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    const Audio out = Read(Path("out.wav"));
    ASSERT_EQ(out.samples.size(), std::size_t(2 * 72000));

    for (int step = 1; step < 50; ++step) {
        const float share = static_cast<float>(0.02 * step);  // PanL after step * 20 ms of a 1 s ramp
        for (int offset : {0, 500, 959}) {
            const std::size_t frame = std::size_t(960 * step + offset);
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_NEAR(out.samples[2 * frame + 1], share * 0.5f, 1e-6);           // right: PanL x L
            EXPECT_NEAR(out.samples[2 * frame], (1.0f - share) * 0.5f, 1e-6);      // left: (1 - PanL) x L
        }
    }
    // After the ramp PanL rests at 1: everything goes right.
    EXPECT_NEAR(out.samples[2 * 60000 + 1], 0.5f, 1e-6);
    EXPECT_NEAR(out.samples[2 * 60000], 0.0f, 1e-6);
}

TEST_F(HostRender, BadInputsGiveTheirErrorsAndLeaveTheOutputAlone)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440");
    Shell("sox -n -r 48000 -c 3 -b 16 " + Path("three.wav") + " synth 0.2 sine 440");
    std::ofstream(Path("text.wav")) << "this is not audio\n";
    std::ofstream(Path("curve.txt")) << "PanL 0 1 10 20 linear\nGainL 0 1 10 20 wobbly\n";
    std::ofstream(Path("label.txt")) << "\n# fine so far\nLoudness 0 1 10 20 linear\n";
    std::ofstream(Path("fields.txt")) << "PanL 0 1 10\n";
    std::ofstream(Path("backwards.txt")) << "PanL 2 1 10 20 linear\n";
    std::ofstream(Path("short.cvp")) << "0123456789";
    // 36-byte presets: the version header "00000000000 " in UTF-16, the count 1 and one
    // pair that sets slot 2 (GainL) to a value that is not a finite number.
    auto onePair = [this](const std::string& name, std::uint32_t bits) {
        std::string bytes;
        for (char c : std::string("00000000000 ")) bytes += {c, '\0'};
        for (std::uint32_t word : {1u, 2u, bits})
            for (int i = 0; i < 4; ++i) bytes += static_cast<char>(word >> (8 * i));
        std::ofstream(Path(name), std::ios::binary) << bytes;
        ASSERT_EQ(fs::file_size(Path(name)), 36u);
    };
    onePair("nan.cvp", 0x7FC00000u);       // a quiet NaN
    onePair("infinite.cvp", 0x7F800000u);  // +infinity

    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {Path("missing.wav"), "missing.wav"},
        {Path("text.wav"), "text.wav"},
        {Path("three.wav"), "3 channels"},
        {"--set Loudness=3 " + Path("in.wav"), "unknown parameter 'Loudness'"},
        {"--set GainL=loud " + Path("in.wav"), "'loud' is not a number"},
        {"--set GainL " + Path("in.wav"), "is not LABEL=VALUE"},
        {"--automation " + Path("curve.txt") + " " + Path("in.wav"), "line 2: unknown curve 'wobbly'"},
        {"--automation " + Path("label.txt") + " " + Path("in.wav"), "line 3: unknown parameter 'Loudness'"},
        {"--automation " + Path("fields.txt") + " " + Path("in.wav"), "line 1: expected 6 fields"},
        {"--automation " + Path("backwards.txt") + " " + Path("in.wav"), "line 1: the segment ends before it starts"},
        {"--automation " + Path("none.txt") + " " + Path("in.wav"), "none.txt: cannot open"},
        {"--preset " + Path("short.cvp") + " " + Path("in.wav"), "not a Corvane preset"},
        {"--preset " + Path("nan.cvp") + " " + Path("in.wav"), "nan.cvp: not a Corvane preset (it sets GainL to NaN"},
        {"--preset " + Path("infinite.cvp") + " " + Path("in.wav"),
         "infinite.cvp: not a Corvane preset (it sets GainL to +infinity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::ofstream(Path("out.wav")) << "keep me";
        const Outcome run = Host(c.args + " " + Path("out.wav"));
        EXPECT_NE(run.code, 0);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        std::ifstream kept(Path("out.wav"));
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ(text, "keep me");
        EXPECT_EQ(StrayFiles({"in.wav", "three.wav", "text.wav", "curve.txt", "label.txt", "fields.txt",
                              "backwards.txt", "short.cvp", "nan.cvp", "infinite.cvp", "out.wav"}),
                  std::vector<std::string>());
    }
}

TEST_F(HostRender, AutomationOutsideAParametersRangeIsNotedOncePerParameter)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440");
    std::ofstream(Path("far.txt")) << "PanL 0 0.05 10 20 linear\n"
                                      "PanL 0.05 0.1 20 500 linear\n"
                                      "GainR 0 0.1 -3 10 linear\n"
                                      "PanL 0.1 0.2 500 900 linear\n";
    const Outcome run = Host("--automation " + Path("far.txt") + " " + Path("in.wav") + " " + Path("out.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    const std::string source = Path("far.txt");
    EXPECT_EQ(run.errors, "corvane-host: note: " + source +
                              ": line 2: PanL=500 is outside its range 0 to 50 (and 2 more values outside it)\n"
                              "corvane-host: note: " + source + ": line 3: GainR=-3 is outside its range 0 to 20\n");
}

TEST_F(HostRender, OutputTypesFollowTheExtensionAndAskedSampleFormat)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440 gain -6");
    const struct {
        std::string name;
        std::string options;
        int format;
    } cases[] = {
        {"out.wav", "", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"out16.wav", "--bits 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"out.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"out.aiff", "--bits 24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Host(c.options + " " + Path("in.wav") + " " + Path(c.name));
        ASSERT_EQ(run.code, 0) << run.errors;
        SF_INFO info = {};
        SNDFILE* file = sf_open(Path(c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.frames, 9600);
    }
    const Outcome refused = Host("--bits float " + Path("in.wav") + " " + Path("float.flac"));
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.errors.find("cannot hold 32-bit float"), std::string::npos) << refused.errors;
}

TEST_F(HostRender, LoadsByClassIdOnceTheLibraryIsRegistered)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440");
    const std::string registry = "CORVANE_REGISTRY=" + Path("registry.txt");
    Outcome run = Host(Path("in.wav") + " " + Path("out.wav"), registry, false);
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.errors.find("not registered"), std::string::npos) << run.errors;

    Shell(registry + " " + REGSVR_PROGRAM + " /s " + BRIVO_LIBRARY);
    run = Host(Path("in.wav") + " " + Path("out.wav"), registry, false);
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(Read(Path("out.wav")).samples.size(), std::size_t(2 * 9600));
}

// The permission bits of a file.
unsigned Mode(const std::string& path)
{
    struct stat status = {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// A WAV header for frames of stereo 32-bit float at 48 kHz, the data to follow.
std::string FloatWavHeader(std::uint32_t frames, std::uint32_t rate)
{
    std::string header;
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header += char((value >> (8 * i)) & 0xFF);
    };
    const std::uint32_t dataBytes = frames * 8;
    header += "RIFF";
    put(36 + dataBytes, 4);
    header += "WAVEfmt ";
    put(16, 4);
    put(3, 2);         // IEEE float
    put(2, 2);         // channels
    put(rate, 4);
    put(rate * 8, 4);  // bytes a second
    put(8, 2);         // block align
    put(32, 2);        // bits
    header += "data";
    put(dataBytes, 4);
    return header;
}

TEST_F(HostRender, ReplacingAnOutputOrPresetKeepsItsPermissionsAndWritesThroughASymbolicLink)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440");
    const struct {
        const char* what;
        std::string options;
        std::string name;
    } cases[] = {
        {"output", "", "out.wav"},
        {"preset", "--save-preset ", "saved.cvp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A private file replaced in place: still private afterwards.
        std::ofstream(Path(c.name)) << "old";
        ASSERT_EQ(0, ::chmod(Path(c.name).c_str(), 0600));
        const std::string outputArgs = c.options.empty() ? Path("in.wav") + " " + Path(c.name)
                                                         : c.options + Path(c.name);
        Outcome run = Host(outputArgs);
        ASSERT_EQ(0, run.code) << run.errors;
        EXPECT_EQ(0600u, Mode(Path(c.name)));
        EXPECT_GT(fs::file_size(Path(c.name)), 3u);

        // A link to a file in another folder: the target gets the new contents, the link stays.
        fs::create_directories(dir / "elsewhere");
        const std::string target = Path("elsewhere/" + c.name);
        std::ofstream(target) << "old";
        ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
        const std::string link = Path(std::string("link-") + c.name);
        fs::create_symlink("elsewhere/" + c.name, link);
        run = Host(c.options.empty() ? Path("in.wav") + " " + link : c.options + link);
        ASSERT_EQ(0, run.code) << run.errors;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::file_size(Path(c.name)), fs::file_size(target)) << "the target holds what a plain file would";
        EXPECT_EQ(0640u, Mode(target));
        EXPECT_EQ(StrayFiles({"in.wav", c.name, "elsewhere", std::string("link-") + c.name, "out.wav", "saved.cvp",
                              "link-out.wav", "link-saved.cvp"}),
                  std::vector<std::string>());
    }
}

TEST_F(HostRender, ErrorsNameThePathsTheUserGaveAndSayInWordsWhatFailed)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440");
    std::ofstream(Path("registry.txt")) << "this is not a registry\n";
    std::ofstream(Path("zero.wav"), std::ios::binary) << FloatWavHeader(100, 0) << std::string(800, '\0');
    const struct {
        std::string args;
        std::string environment;
        bool byLibrary;
        std::vector<std::string> messages;
    } cases[] = {
        {Path("in.wav") + " " + Path("nodir/sub/out.wav"), "", true, {Path("nodir/sub/out.wav") + ": "}},
        {Path("in.wav") + " " + Path("out.wav"), "CORVANE_REGISTRY=" + Path("registry.txt"), false,
         {"the registry file " + Path("registry.txt") + " could not be read: it is not a well-formed registry", "0x80040150"}},
        {Path("zero.wav") + " " + Path("out.wav"), "", true, {Path("zero.wav") + ": the file gives a sample rate of 0 Hz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Host(c.args, c.environment, c.byLibrary);
        EXPECT_NE(0, run.code);
        for (const std::string& message : c.messages) EXPECT_NE(std::string::npos, run.errors.find(message)) << run.errors;
        EXPECT_EQ(std::string::npos, run.errors.find(".part-")) << run.errors;
    }
}

TEST_F(HostRender, AnInterruptedRenderRemovesItsTemporaryFileAndLeavesThePreviousOutput)
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        const std::string input = Path("in.wav");
        fs::remove(input);
        ASSERT_EQ(0, ::mkfifo(input.c_str(), 0600));
        std::ofstream(Path("out.wav")) << "keep me";

        const std::string library = BRIVO_LIBRARY;
        const std::string output = Path("out.wav");
        const pid_t host = ::fork();
        ASSERT_NE(-1, host);
        if (host == 0) {
            // As a terminal would deliver them, whatever this test was started with.
            for (int each : {SIGINT, SIGTERM, SIGHUP}) ::signal(each, SIG_DFL);
            ::execl(CORVANE_HOST_PROGRAM, CORVANE_HOST_PROGRAM, "--library", library.c_str(), "-q", input.c_str(),
                    output.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // A minute of audio announced, one second of it sent: the host renders that and waits for more.
        const int pipe = ::open(input.c_str(), O_WRONLY);
        ASSERT_LE(0, pipe);
        const std::string header = FloatWavHeader(48000 * 60, 48000);
        const std::string second(48000 * 8, '\0');
        ASSERT_EQ(ssize_t(header.size()), ::write(pipe, header.data(), header.size()));
        ASSERT_EQ(ssize_t(second.size()), ::write(pipe, second.data(), second.size()));
        bool pending = false;
        for (int wait = 0; wait < 1000 && !pending; ++wait) {
            for (const auto& entry : fs::directory_iterator(dir))
                pending = pending || entry.path().filename().string().rfind(".out.wav.part-", 0) == 0;
            if (!pending) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(pending) << "the host should be writing its temporary file by now";

        ASSERT_EQ(0, ::kill(host, signalNumber));
        int status = 0;
        ASSERT_EQ(host, ::waitpid(host, &status, 0));
        ::close(pipe);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "ends as the signal asks";
        std::ifstream kept(output);
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ("keep me", text);
        EXPECT_EQ(StrayFiles({"in.wav", "out.wav"}), std::vector<std::string>());
    }
}

} // namespace
