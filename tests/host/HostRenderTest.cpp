// The host program end to end: real files in, real files out, compared with sox.
#include "host/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace fs = std::filesystem;

namespace {

// Runs the built host program end to end through the shell, fork and exec, and shell pipelines,
// then checks its exit codes, error text and output files. Each test gets a new folder named after
// the process and the test. Host builds a command line with the library and -q, sends standard
// error to stderr.txt, and returns the exit code together with that text. Reference audio comes
// from sox or from WriteConstant through libsndfile, and Read decodes outputs through the
// project's own AudioReader. StrayFiles and OutputFilesOpen look for temporary files that a run
// must either be holding or must not leave behind.
struct Audio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

struct Outcome {
    // The code stays -1 when the shell reports no normal exit.
    int code = -1;
    std::string errors;
};

// The temporary output files process pid has open in folder, as /proc/<pid>/fd/<n> paths:
// files without a name (made with O_TMPFILE, "<folder>/#<n> (deleted)") or with a hidden
// ".part-" one.
std::vector<std::string> OutputFilesOpen(pid_t pid, const fs::path& folder)
{
    std::vector<std::string> open;
    std::error_code gone;
    // The error_code overloads skip a process that has already ended, or a descriptor closed
    // between listing and reading, without throwing.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", gone)) {
        std::error_code closed;
        const std::string target = fs::read_symlink(entry.path(), closed).string();
        // The prefix includes the "/" so that a sibling folder whose name starts the same does not
        // match.
        if (closed || target.rfind(folder.string() + "/", 0) != 0) continue;
        const std::string name = target.substr(folder.string().size() + 1);
        // A name starting with '#' is an unnamed O_TMPFILE file. A name holding ".part-" is a
        // hidden named one.
        if (name[0] == '#' || name.find(".part-") != std::string::npos) open.push_back(entry.path().string());
    }
    return open;
}

class HostRender : public testing::Test {
protected:
    void SetUp() override
    {
        // The shell returns 0 only when sox is found on the path.
        ASSERT_EQ(std::system("command -v sox >/dev/null"), 0) << "sox is needed (scripts/setup.sh installs it)";
        // The process id in the name keeps simultaneous runs of the test program apart.
        dir = fs::temp_directory_path() / ("corvane-host-test-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        // The folder is kept when a test fails, so its files can be looked at.
        if (!HasFailure()) fs::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    static void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // Runs the host on the library file with the given arguments.
    Outcome Host(const std::string& args, const std::string& environment = "", bool byLibrary = true) const
    {
        const std::string errors = Path("stderr.txt");
        // environment is a prefix of shell assignments that applies to this command only. Without
        // byLibrary the host gets no --library and must find the library some other way. The
        // command is run by the shell, so paths are split at spaces.
        const std::string command = environment + " " + CORVANE_HOST_PROGRAM +
                                    (byLibrary ? std::string(" --library ") + BRIVO_LIBRARY : "") + " -q " + args +
                                    " 2>" + errors;
        Outcome outcome;
        const int status = std::system(command.c_str());
        // A run ended by a signal gives -1.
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
        // The block holds 4096 frames, and Read returns how many it filled.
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
        // The samples are interleaved, left then right, for each frame.
        for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
        EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
        sf_close(file);
    }

    static double LargestDifference(const Audio& a, const Audio& b)
    {
        // The values are compared in double so the subtraction adds no rounding. A size mismatch
        // is reported, and then only the common part is compared.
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
            // stderr.txt is left by every Host call, so it is never stray.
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
        // 1.5 s at 48 kHz is 72,000 frames, the count checked below.
        Shell("sox -n -r 48000 -c 2 " + format + " " + Path("in.wav") + " " + toneSynth);
        Shell("sox " + Path("in.wav") + " -b 32 -e floating-point " + Path("sox.wav") +
              " remix 1v0.8,2v0.2 1v0.2,2v0.8");
        const Outcome run = Host(Path("in.wav") + " " + Path("out.wav"));
        ASSERT_EQ(run.code, 0) << run.errors;
        const Audio out = Read(Path("out.wav"));
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.rate, 48000);
        // 72,000 frames of two samples each.
        EXPECT_EQ(out.samples.size(), std::size_t(2 * 72000));
        // Float rounding of the product and sum (a few parts in 1e8) plus sox's 32-bit integers.
        EXPECT_LT(LargestDifference(out, Read(Path("sox.wav"))), 1e-6);
    }
}

TEST_F(HostRender, BypassGivesTheInputBitForBit)
{
    // A float file in and a float file out, so bypass can be compared byte for byte with no format
    // conversion in between.
    Shell("sox -n -r 44100 -c 2 -b 32 -e floating-point " + Path("in.wav") + " " + toneSynth);
    const Outcome run = Host("--bypass " + Path("in.wav") + " " + Path("out.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    const Audio in = Read(Path("in.wav"));
    const Audio out = Read(Path("out.wav"));
    ASSERT_EQ(in.samples.size(), out.samples.size());
    // memcmp compares the bits, so even NaN or -0.0 must come through unchanged.
    EXPECT_EQ(std::memcmp(in.samples.data(), out.samples.data(), in.samples.size() * sizeof(float)), 0);
}

TEST_F(HostRender, MonoInputPassesThroughUnchanged)
{
    Shell("sox -n -r 48000 -c 1 -b 32 -e floating-point " + Path("in.wav") + " synth 0.5 sine 300");
    const Outcome run = Host(Path("in.wav") + " " + Path("out.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    const Audio out = Read(Path("out.wav"));
    EXPECT_EQ(out.channels, 1);
    // A mono file is left as it is, with no difference at all.
    EXPECT_EQ(LargestDifference(out, Read(Path("in.wav"))), 0.0);
}

TEST_F(HostRender, APresetSavedInOneRunGivesTheSameOutputInAnother)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " " + toneSynth);
    // Labels are matched whatever their case ("gainr"). A single run both saves the preset and
    // renders with it.
    Outcome run = Host("--set PanL=20 --set gainr=12 --save-preset " + Path("warm.cvp") + " " + Path("in.wav") + " " +
                       Path("set.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    // 92 bytes is the 24-byte header, a 4-byte count and eight 8-byte pairs. The 36-byte presets
    // below follow the same layout with one pair.
    EXPECT_EQ(fs::file_size(Path("warm.cvp")), 92u);
    run = Host("--preset " + Path("warm.cvp") + " " + Path("in.wav") + " " + Path("preset.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    run = Host(Path("in.wav") + " " + Path("default.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;

    EXPECT_EQ(LargestDifference(Read(Path("set.wav")), Read(Path("preset.wav"))), 0.0);
    // Checked so that the equality above cannot pass just because both runs used the defaults.
    EXPECT_GT(LargestDifference(Read(Path("set.wav")), Read(Path("default.wav"))), 0.01);
}

TEST_F(HostRender, ALinearPanRampMovesInStepsAtThe20MillisecondPoints)
{
    // Left input 0.5, right silent; PanL rises from display 0 to 50 (internal 0 to 1)
    // over the first second. At 48 kHz a step is 960 frames; the share of the left
    // sent right is re-evaluated at each step's first frame and held for the step.
    WriteConstant(Path("in.wav"), 0.5f, 0.0f, 72000, 48000);
    // The ramp spans display 0 to 50 over one second, from 0 s to 1 s.
    std::ofstream(Path("ramp.txt")) << "# a ramp\nPanL 0 1 0 50 linear\n";
    // A 4800-frame block holds five 960-frame steps, so steps change inside a block, not only at
    // its start.
    const Outcome run =
        Host("--block 4800 --automation " + Path("ramp.txt") + " " + Path("in.wav") + " " + Path("out.wav"));
    ASSERT_EQ(run.code, 0) << run.errors;
    const Audio out = Read(Path("out.wav"));
    ASSERT_EQ(out.samples.size(), std::size_t(2 * 72000));

    for (int step = 1; step < 50; ++step) {
        // Step 10, for example, starts at frame 9600 with share 0.2: right 0.1, left 0.4.
        const float share = static_cast<float>(0.02 * step);  // PanL after step * 20 ms of a 1 s ramp
        // The first, a middle and the last frame of each step, showing that the value is held for
        // the whole step.
        for (int offset : {0, 500, 959}) {
            const std::size_t frame = std::size_t(960 * step + offset);
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_NEAR(out.samples[2 * frame + 1], share * 0.5f, 1e-6);       // right: PanL x L
            EXPECT_NEAR(out.samples[2 * frame], (1.0f - share) * 0.5f, 1e-6);  // left: (1 - PanL) x L
        }
    }
    // After the ramp PanL rests at 1: everything goes right.
    EXPECT_NEAR(out.samples[2 * 60000 + 1], 0.5f, 1e-6);
    // Frame 60,000 is 1.25 s in, past the ramp's end.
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
    // Ten bytes, too short to be a preset.
    std::ofstream(Path("short.cvp")) << "0123456789";
    // 36-byte presets: the version header "00000000000 " in UTF-16, the count 1 and one
    // pair that sets slot 2 (GainL) to a value that is not a finite number.
    auto onePair = [this](const std::string& name, std::uint32_t bits) {
        std::string bytes;
        // Each character followed by a zero byte is the UTF-16 form, 24 bytes in all.
        for (char c : std::string("00000000000 ")) bytes += {c, '\0'};
        // Then the count, the slot and the value's bits, each written low byte first: 24 + 12 = 36
        // bytes.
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
    // Each case must fail, name its cause, leave the earlier out.wav as it was, and leave no other
    // file behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Written again before each case, so one case's outcome does not hide another's.
        std::ofstream(Path("out.wav")) << "keep me";
        const Outcome run = Host(c.args + " " + Path("out.wav"));
        EXPECT_NE(run.code, 0);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        std::ifstream kept(Path("out.wav"));
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ(text, "keep me");
        // Every file the test made is listed, so anything else, such as a temporary file, shows up
        // as stray.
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
    // With -q the notes are the whole error output, one line for each parameter in the order of
    // their first lines.
    EXPECT_EQ(run.errors, "corvane-host: note: " + source +
                              ": line 2: PanL=500 is outside its range 0 to 50 (and 2 more values outside it); held "
                              "to the range\n"
                              "corvane-host: note: " +
                              source + ": line 3: GainR=-3 is outside its range 0 to 20; held to the range\n");
}

TEST_F(HostRender, OutputTypesFollowTheExtensionAndAskedSampleFormat)
{
    // 0.2 s at 48 kHz is the 9600 frames checked below.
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
    // The container follows the extension. WAV defaults to float and FLAC to 24-bit, and --bits
    // picks integer samples.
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
    // FLAC cannot store float samples, so asking for them is refused.
    const Outcome refused = Host("--bits float " + Path("in.wav") + " " + Path("float.flac"));
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.errors.find("cannot hold 32-bit float"), std::string::npos) << refused.errors;
}

TEST_F(HostRender, LoadsByClassIdOnceTheLibraryIsRegistered)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440");
    const std::string registry = "CORVANE_REGISTRY=" + Path("registry.txt");
    // Without --library the host must find the library through the registry file named in the
    // environment, which is still empty here.
    Outcome run = Host(Path("in.wav") + " " + Path("out.wav"), registry, false);
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.errors.find("not registered"), std::string::npos) << run.errors;

    // Registers the library silently into the same registry file, after which the same run must
    // succeed.
    Shell(registry + " " + REGSVR_PROGRAM + " /s " + BRIVO_LIBRARY);
    run = Host(Path("in.wav") + " " + Path("out.wav"), registry, false);
    ASSERT_EQ(run.code, 0) << run.errors;
    // 0.2 s at 48 kHz, two samples per frame.
    EXPECT_EQ(Read(Path("out.wav")).samples.size(), std::size_t(2 * 9600));
}

// The permission bits of a file.
unsigned Mode(const std::string& path)
{
    // status starts zeroed, so a path that cannot be read gives 0.
    struct stat status = {};
    ::stat(path.c_str(), &status);
    // 07777 keeps the permission, setuid, setgid and sticky bits, and drops the file type.
    return status.st_mode & 07777;
}

// A WAV header for frames of stereo 32-bit float at 48 kHz, the data to follow.
std::string FloatWavHeader(std::uint32_t frames, std::uint32_t rate)
{
    std::string header;
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header += char((value >> (8 * i)) & 0xFF);
    };
    // Eight bytes a frame, two 4-byte floats: 100 frames give 800 data bytes and a RIFF size of
    // 836.
    const std::uint32_t dataBytes = frames * 8;
    header += "RIFF";
    put(36 + dataBytes, 4);
    header += "WAVEfmt ";
    put(16, 4);
    put(3, 2);  // IEEE float
    put(2, 2);  // channels
    put(rate, 4);
    put(rate * 8, 4);  // bytes a second
    put(8, 2);         // block align
    put(32, 2);        // bits
    header += "data";
    put(dataBytes, 4);
    return header;
}

// Starts corvane-host rendering `input` to `output` through `library`, with `inChild`
// run in the child first; its process id, or -1.
pid_t StartHost(const std::string& library, const std::string& input, const std::string& output,
                const std::function<void()>& inChild)
{
    // The child runs inChild before exec, so what it sets (signal handling, environment, umask)
    // carries into the host.
    const pid_t host = ::fork();
    if (host == 0) {
        // _exit rather than exit is used if execl fails, so the forked child runs none of the
        // test's exit handlers and does not flush copies of its stdio buffers.
        inChild();
        ::execl(CORVANE_HOST_PROGRAM, CORVANE_HOST_PROGRAM, "--library", library.c_str(), "-q", input.c_str(),
                output.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return host;
}

// Into the named pipe `input`: a minute of audio announced, one second of it sent, so
// that the host renders that and waits for more. `pipe` is the pipe's open end.
void SendASecondOfAMinute(const std::string& input, int& pipe)
{
    // Opening a named pipe for writing waits until the host opens it for reading, so this returns
    // once the host is reading.
    pipe = ::open(input.c_str(), O_WRONLY);
    ASSERT_LE(0, pipe);
    // The header announces 60 s, 2,880,000 frames. Only 48,000 frames (384,000 bytes) are sent, so
    // the host renders them and then blocks on the pipe for the rest.
    const std::string header = FloatWavHeader(48000 * 60, 48000);
    const std::string second(48000 * 8, '\0');
    ASSERT_EQ(ssize_t(header.size()), ::write(pipe, header.data(), header.size()));
    ASSERT_EQ(ssize_t(second.size()), ::write(pipe, second.data(), second.size()));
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
        // A private mode, so the test can tell whether replacing the file kept it.
        ASSERT_EQ(0, ::chmod(Path(c.name).c_str(), 0600));
        // With --save-preset and no input the run only saves, writing the preset to the name.
        const std::string outputArgs =
            c.options.empty() ? Path("in.wav") + " " + Path(c.name) : c.options + Path(c.name);
        Outcome run = Host(outputArgs);
        ASSERT_EQ(0, run.code) << run.errors;
        // The replaced file keeps the 0600 mode it had before.
        EXPECT_EQ(0600u, Mode(Path(c.name)));
        EXPECT_GT(fs::file_size(Path(c.name)), 3u);

        // A link to a file in another folder: the target gets the new contents, the link stays.
        fs::create_directories(dir / "elsewhere");
        const std::string target = Path("elsewhere/" + c.name);
        std::ofstream(target) << "old";
        ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
        const std::string link = Path(std::string("link-") + c.name);
        // The link's target is relative, so it is resolved from the link's own folder.
        fs::create_symlink("elsewhere/" + c.name, link);
        run = Host(c.options.empty() ? Path("in.wav") + " " + link : c.options + link);
        ASSERT_EQ(0, run.code) << run.errors;
        EXPECT_TRUE(fs::is_symlink(link));
        // The target now holds what a plain output holds, and the link itself is still a link.
        EXPECT_EQ(fs::file_size(Path(c.name)), fs::file_size(target)) << "the target holds what a plain file would";
        EXPECT_EQ(0640u, Mode(target));
        // The list names the files of both cases, since the folder carries over from the first
        // case to the second.
        EXPECT_EQ(StrayFiles({"in.wav", c.name, "elsewhere", std::string("link-") + c.name, "out.wav", "saved.cvp",
                              "link-out.wav", "link-saved.cvp"}),
                  std::vector<std::string>());
    }
}

TEST_F(HostRender, ErrorsNameThePathsTheUserGaveAndSayInWordsWhatFailed)
{
    Shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + Path("in.wav") + " synth 0.2 sine 440");
    std::ofstream(Path("registry.txt")) << "this is not a registry\n";
    // A header with a rate of 0, followed by 100 frames of silence.
    std::ofstream(Path("zero.wav"), std::ios::binary) << FloatWavHeader(100, 0) << std::string(800, '\0');
    // Headers libsndfile turns away with texts written for its own developers.
    std::ofstream(Path("rate.wav"), std::ios::binary) << FloatWavHeader(100, 0xFFFFFFFFu) << std::string(800, '\0');
    // 100 frames (800 bytes) in the first chunk, then a second data chunk header.
    std::string twoChunks = FloatWavHeader(100, 48000) + std::string(800, '\0') + "data";
    twoChunks += std::string("\x20\x03\0\0", 4) + std::string(800, '\0');  // a second data chunk of 800 bytes
    twoChunks.replace(4, 4, std::string("\x6C\x06\0\0", 4));               // RIFF size 1644: both chunks
    std::ofstream(Path("two.wav"), std::ios::binary) << twoChunks;
    std::string half = FloatWavHeader(200, 48000) + std::string(800, '\0');
    // In FloatWavHeader the fmt fields start at byte 20: format, then channels at 22, rate at 24,
    // bytes a second at 28, block align at 32 and bits at 34.
    half[34] = 16;  // 16-bit float samples: bits per sample
    half[32] = 4;   // block align of two 16-bit samples
    std::ofstream(Path("half.wav"), std::ios::binary) << half;
    const struct {
        std::string args;
        std::string environment;
        bool byLibrary;
        std::vector<std::string> messages;
    } cases[] = {
        {Path("in.wav") + " " + Path("nodir/sub/out.wav"), "", true, {Path("nodir/sub/out.wav") + ": "}},
        {Path("in.wav") + " " + Path("out.wav"),
         "CORVANE_REGISTRY=" + Path("registry.txt"),
         false,
         {"the registry file " + Path("registry.txt") + " could not be read: it is not a well-formed registry",
          "0x80040150"}},
        {Path("zero.wav") + " " + Path("out.wav"),
         "",
         true,
         {Path("zero.wav") + ": the file gives a sample rate of 0 Hz"}},
        {Path("rate.wav") + " " + Path("out.wav"),
         "",
         true,
         {Path("rate.wav") + ": the file gives an impossible sample rate (4294967295 Hz)"}},
        {Path("two.wav") + " " + Path("out.wav"),
         "",
         true,
         {Path("two.wav") + ": the file's audio data cannot be made out (its header is damaged, or it has more "
                            "than one data chunk)"}},
        {Path("half.wav") + " " + Path("out.wav"),
         "",
         true,
         {Path("half.wav") + ": the file holds 16-bit floating-point samples, which cannot be read"}},
        {Path("none.wav") + " " + Path("out.wav"),
         "",
         true,
         {Path("none.wav") + ": cannot open the file (No such file or directory)"}},
    };
    // Each case must fail, and every listed message must appear in the error text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Host(c.args, c.environment, c.byLibrary);
        EXPECT_NE(0, run.code);
        for (const std::string& message : c.messages)
            EXPECT_NE(std::string::npos, run.errors.find(message)) << run.errors;
        // The temporary name must never show in a message.
        EXPECT_EQ(std::string::npos, run.errors.find(".part-")) << run.errors;
        // libsndfile's own texts ("Internal error : ...", "Unspecified internal error.") stay inside.
        EXPECT_EQ(std::string::npos, run.errors.find("nternal error")) << run.errors;
    }
}

TEST_F(HostRender, AnInterruptedRenderRemovesItsTemporaryFileAndLeavesThePreviousOutput)
{
    // The same run is done once for each signal a terminal or a system may send.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        const std::string input = Path("in.wav");
        // The input from the previous signal's run is removed, and a named pipe is put in its
        // place.
        fs::remove(input);
        // A named pipe as the input keeps the host waiting after one second, with its temporary
        // file open.
        ASSERT_EQ(0, ::mkfifo(input.c_str(), 0600));
        std::ofstream(Path("out.wav")) << "keep me";

        const std::string library = BRIVO_LIBRARY;
        const std::string output = Path("out.wav");
        // The signals are set back to their defaults because ignored signals stay ignored across
        // exec.
        const pid_t host = StartHost(library, input, output, [] {
            // As a terminal would deliver them, whatever this test was started with.
            for (int each : {SIGINT, SIGTERM, SIGHUP}) ::signal(each, SIG_DFL);
        });
        ASSERT_NE(-1, host);
        int pipe = -1;
        ASSERT_NO_FATAL_FAILURE(SendASecondOfAMinute(input, pipe));
        bool pending = false;
        // Polls for up to 1000 × 10 ms, ten seconds.
        for (int wait = 0; wait < 1000 && !pending; ++wait) {
            pending = !OutputFilesOpen(host, dir).empty();
            if (!pending) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(pending) << "the host should be writing its temporary file by now";

        // Delivered while the temporary file is open and the host is waiting for input.
        ASSERT_EQ(0, ::kill(host, signalNumber));
        int status = 0;
        ASSERT_EQ(host, ::waitpid(host, &status, 0));
        ::close(pipe);
        // The status must show that the host ended by the same signal, after removing its
        // temporary file.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "ends as the signal asks";
        std::ifstream kept(output);
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ("keep me", text);
        // Only the pipe and the previous output remain.
        EXPECT_EQ(StrayFiles({"in.wav", "out.wav"}), std::vector<std::string>());
    }
}

// The contents of a file, or "" when it cannot be read.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A preset file as --save-preset writes it, with one value replaced by another: the
// value's bytes (a float, little endian) are found in the file and overwritten.
std::string PresetWithValue(const std::string& saved, float written, float wanted)
{
    // The preset saved with GainL=17, whose value is searched for below.
    std::string bytes = Contents(saved);
    char from[4], to[4];
    // The float's bytes are taken in the machine's order, which matches the file's little-endian
    // fields on a little-endian machine.
    std::memcpy(from, &written, 4);
    std::memcpy(to, &wanted, 4);
    // The first match is replaced. If the value is not found, the test fails and the bytes are
    // returned unchanged.
    const std::size_t at = bytes.find(std::string(from, 4));
    EXPECT_NE(at, std::string::npos) << "the preset holds the value " << written;
    if (at != std::string::npos) bytes.replace(at, 4, std::string(to, 4));
    return bytes;
}

TEST_F(HostRender, ValuesOutsideTheirRangesAreHeldToTheRangeWhereverTheyEnter)
{
    // Each render must equal, bit for bit, the render at the end of the range the value
    // is held to. Left 0.5, right -0.25: far outside the range a gain of 3e19 used to give
    // a peak of 5e36, and PanL=1e30 one of 1.4e28.
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 2400, 48000);
    // Saves a preset without rendering, in which GainL holds 17.
    ASSERT_EQ(0, Host("--set GainL=17 --save-preset " + Path("saved.cvp")).code);
    // huge.cvp is saved.cvp with GainL's 17 replaced by 1e30.
    std::ofstream(Path("huge.cvp"), std::ios::binary) << PresetWithValue(Path("saved.cvp"), 17.0f, 1e30f);
    // held.txt is huge.txt with each value outside its range replaced by the end of the range it
    // lies beyond.
    std::ofstream(Path("huge.txt")) << "GainR 0 0.05 10 1e30 linear\nPanL 0 0.05 -1e6 60 linear\n";
    std::ofstream(Path("held.txt")) << "GainR 0 0.05 10 20 linear\nPanL 0 0.05 0 50 linear\n";
    const std::string flt = "3.4028234663852886e38";
    const struct {
        std::string args;
        std::string held;                   // the same render with the values the host holds them to
        std::vector<std::string> messages;  // all in the error output
    } cases[] = {
        {"--set PanL=1e30", "--set PanL=50", {"note: PanL=1e+30 is outside its range 0 to 50; held to 50"}},
        {"--set GainL=3e19", "--set GainL=20", {"GainL=3e+19 is outside its range 0 to 20; held to 20"}},
        {"--set GainL=-1e6", "--set GainL=0", {"GainL=-1e+06 is outside its range 0 to 20; held to 0"}},
        {"--set GainR=" + flt + " --set PanR=-" + flt, "--set GainR=20 --set PanR=0", {"held to 20", "held to 0"}},
        {"--set GainL=20.001 --set GainR=-0.001", "--set GainL=20 --set GainR=0", {"GainL=20.001 is outside"}},
        {"--set Enabled=7", "--set Enabled=1", {"Enabled=7 is outside its range 0 to 1; held to 1"}},
        {"--preset " + Path("huge.cvp"),
         "--set GainL=20",
         {"GainL=1e+30 is outside its range 0 to 20 (from " + Path("huge.cvp") + "); held to 20"}},
        {"--preset " + Path("huge.cvp") + " --set GainL=10", "--set GainL=10", {}},
        {"--automation " + Path("huge.txt"),
         "--automation " + Path("held.txt"),
         {Path("huge.txt") + ": line 1: GainR=1e+30 is outside its range 0 to 20; held to the range",
          Path("huge.txt") + ": line 2: PanL=-1e+06 is outside its range 0 to 50 (and 1 more value outside it); "
                             "held to the range"}},
    };
    // Each case renders once with values outside their ranges and once with the held values. Both
    // outputs must be identical.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Host(c.args + " " + Path("in.wav") + " " + Path("out.wav"));
        ASSERT_EQ(run.code, 0) << run.errors;
        for (const std::string& message : c.messages)
            EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
        const Outcome held = Host(c.held + " " + Path("in.wav") + " " + Path("held.wav"));
        ASSERT_EQ(held.code, 0) << held.errors;
        // The held render has nothing outside a range, so it makes no notes.
        EXPECT_EQ(held.errors, "");
        // Whole files are compared, so headers and samples must both be identical.
        EXPECT_TRUE(Contents(Path("out.wav")) == Contents(Path("held.wav")));
    }
}

TEST_F(HostRender, ARenderThatOverflowsFailsAndKeepsThePreviousOutput)
{
    // Left 0.5, right -0.25. The mix squares each channel's gain factor, 2 - GainL / 10,
    // which the range holds between 0 and 2: only an input near the largest float itself
    // overflows, as FLT_MAX times 2 squared is infinite.
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 2400, 48000);
    // FLT_MAX on the left is the one input that overflows once multiplied by a factor of 2
    // squared.
    WriteConstant(Path("loud.wav"), FLT_MAX, 0.0f, 2400, 48000);
    // NaN and infinity already in the input are not counted as overflow.
    WriteConstant(Path("nan.wav"), NAN, INFINITY, 2400, 48000);
    // Trace: GainL=0 gives a factor of 2 - 0/10 = 2, squared 4, and FLT_MAX × 4 is infinite, so
    // the run fails. GainL=20 gives 2 - 20/10 = 0, so nothing overflows.
    const struct {
        std::string args;
        std::string input;
        bool overflows;
    } cases[] = {
        {"--set GainL=0", "loud.wav", true},
        {"--set GainL=-1e30", "loud.wav", true},  // held to 0
        {"--set GainL=20", "loud.wav", false},
        {"--set GainL=20", "in.wav", false},
        {"--set GainL=0", "in.wav", false},
        {"--set PanL=50 --set PanR=0", "in.wav", false},
        {"--set PanL=1e-310", "in.wav", false},  // a number too small for a float: 0
        {"", "nan.wav", false},                  // the input's own NaN and infinity pass through
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + " on " + c.input);
        std::ofstream(Path("out.wav")) << "keep me";
        const Outcome run = Host(c.args + " " + Path(c.input) + " " + Path("out.wav"));
        if (c.overflows) {
            EXPECT_NE(run.code, 0);
            EXPECT_NE(run.errors.find(Path("out.wav") + ": not written: from frame "), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find("the input is too loud for these settings"), std::string::npos) << run.errors;
            EXPECT_TRUE(Contents(Path("out.wav")) == "keep me");
        } else {
            EXPECT_EQ(run.code, 0) << run.errors;
            // A failed run has no output to read. Its failure is already reported above.
            if (run.code != 0) continue;
            const Audio out = Read(Path("out.wav"));
            EXPECT_EQ(out.samples.size(), 2u * 2400u);
            // The finiteness check is skipped for the NaN input, whose own values pass through.
            if (c.input != "nan.wav") {
                for (float sample : out.samples) ASSERT_TRUE(std::isfinite(sample));
            }
        }
        EXPECT_EQ(StrayFiles({"in.wav", "loud.wav", "nan.wav", "out.wav"}), std::vector<std::string>());
    }
}

TEST_F(HostRender, DevicesAndPipesAreWrittenInPlaceNeverReplaced)
{
    // 2400 frames: a 19 kB output, within a pipe's buffer, so that the test can read the
    // pipe after the host has ended.
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 2400, 48000);
    // The plain render and preset are what the pipe cases must carry byte for byte.
    ASSERT_EQ(0, Host(Path("in.wav") + " " + Path("plain.wav")).code);
    ASSERT_EQ(0, Host("--set PanL=20 --save-preset " + Path("plain.cvp")).code);

    // /dev/null as the output: rendered, and still the device.
    Outcome run = Host(Path("in.wav") + " /dev/null");
    // The device takes the output. The stat below shows it is still a character device, not a file
    // put in its place.
    EXPECT_EQ(0, run.code) << run.errors;
    struct stat status = {};
    ASSERT_EQ(0, ::stat("/dev/null", &status));
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    // A named pipe, plus a link to it, as outputs.
    ASSERT_EQ(0, ::mkfifo(Path("pipe").c_str(), 0644));
    fs::create_symlink("pipe", Path("pipe-link"));
    // A device of the test's own, like /dev/null (making one needs the superuser).
    const bool haveDevice = ::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // The expected contents of a device are empty, since nothing can be read back from it.
    const struct {
        std::string target;
        bool isPipe;
        std::string args;  // before the target
        std::string expected;
    } cases[] = {
        {"pipe", true, Path("in.wav"), Contents(Path("plain.wav"))},
        {"pipe-link", true, Path("in.wav"), Contents(Path("plain.wav"))},
        {"pipe", true, "--set PanL=20 --save-preset", Contents(Path("plain.cvp"))},
        {"null", false, Path("in.wav"), ""},
        {"null", false, "--set PanL=20 --save-preset", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + " " + c.target);
        // The device cases are skipped when mknod failed, for want of superuser rights.
        if (!c.isPipe && !haveDevice) {
            std::printf("skipped: making a device needs the superuser\n");
            continue;
        }
        // Held open for reading and writing, so that the host's open does not wait for a reader.
        const int pipe = c.isPipe ? ::open(Path("pipe").c_str(), O_RDWR | O_NONBLOCK) : -1;
        // The host writes into the pipe that the test holds open. The output is small enough to
        // sit in the pipe until it is read below.
        run = Host(c.args + " " + Path(c.target));
        EXPECT_EQ(0, run.code) << run.errors;
        if (c.isPipe) {
            std::string got;
            char chunk[4096];
            // Reads until the pipe is empty. O_NONBLOCK makes the read return -1 then, rather than
            // wait.
            for (ssize_t n; (n = ::read(pipe, chunk, sizeof chunk)) > 0;) got.append(chunk, std::size_t(n));
            ::close(pipe);
            EXPECT_EQ(got.size(), c.expected.size());
            EXPECT_TRUE(got == c.expected);
        }
        struct stat after = {};
        // lstat does not follow links, so this checks that the pipe or device node itself was kept
        // and not replaced.
        ASSERT_EQ(0, ::lstat(Path(c.isPipe ? "pipe" : "null").c_str(), &after));
        EXPECT_TRUE(c.isPipe ? S_ISFIFO(after.st_mode) : S_ISCHR(after.st_mode));
        EXPECT_TRUE(fs::is_symlink(Path("pipe-link")));
        EXPECT_EQ(StrayFiles({"in.wav", "plain.wav", "plain.cvp", "pipe", "pipe-link", "null"}),
                  std::vector<std::string>());
    }
}

TEST_F(HostRender, WriteProtectedOutputsAndEmptyNamesAreRefusedAndAPresetIsSavedOnlyAfterASuccessfulRun)
{
    // Write-protected means no write permission bit at all: refused for every user, the
    // superuser too (who could write it, as cp as the superuser does).
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 2400, 48000);
    WriteConstant(Path("loud.wav"), FLT_MAX, 0.0f, 2400, 48000);
    // A folder with an audio file's name, to be refused as an output.
    fs::create_directories(dir / "folder.wav");
    // Each case must fail with its message, keep the listed file's contents and mode, and never
    // create out.wav or a temporary file. The last two cases show that a preset is not saved when
    // the render fails.
    const struct {
        std::string args;
        std::string kept;  // a file that must keep "keep me" and its mode
        unsigned mode;
        std::string message;
    } cases[] = {
        {Path("in.wav") + " " + Path("locked.wav"), "locked.wav", 0444,
         Path("locked.wav") + ": the file is write-protected"},
        {"--save-preset " + Path("locked.cvp") + " " + Path("in.wav") + " " + Path("out.wav"), "locked.cvp", 0444,
         Path("locked.cvp") + ": the file is write-protected"},
        {"--save-preset " + Path("locked.cvp"), "locked.cvp", 0400,
         Path("locked.cvp") + ": the file is write-protected"},
        {Path("in.wav") + " ''", "", 0, "the output file name is empty"},
        {"--save-preset '' " + Path("in.wav") + " " + Path("out.wav"), "", 0,
         "--save-preset is given an empty file name"},
        {Path("in.wav") + " " + Path("folder.wav"), "", 0, Path("folder.wav") + ": is a folder"},
        {"--save-preset " + Path("song.wav") + " " + Path("missing.wav") + " " + Path("out.wav"), "song.wav", 0644,
         "missing.wav: cannot open the file"},
        {"--set GainL=0 --save-preset " + Path("song.wav") + " " + Path("loud.wav") + " " + Path("out.wav"), "song.wav",
         0644, "not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        if (!c.kept.empty()) {
            // Removed first, since the previous case may have left it read-only, so it could not
            // be opened for writing here.
            fs::remove(Path(c.kept));
            std::ofstream(Path(c.kept)) << "keep me";
            ASSERT_EQ(0, ::chmod(Path(c.kept).c_str(), c.mode));
        }
        const Outcome run = Host(c.args);
        EXPECT_NE(0, run.code);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        if (!c.kept.empty()) {
            EXPECT_TRUE("keep me" == Contents(Path(c.kept)));
            EXPECT_EQ(c.mode, Mode(Path(c.kept)));
        }
        EXPECT_FALSE(fs::exists(Path("out.wav"))) << "refused before rendering";
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos);
    }
}

TEST_F(HostRender, AnInputShorterThanItsHeaderSaysIsRenderedWithANoteNamingBothCounts)
{
    // The header promises 4800 frames; the file holds 2000 and half of one more.
    std::ofstream(Path("short.wav"), std::ios::binary)
        << FloatWavHeader(4800, 48000) << std::string(2000 * 8 + 4, '\0');
    // The header promises 4800 frames, but only 2000 whole ones follow. The 4 extra bytes are half
    // of a frame.
    const Outcome run = Host(Path("short.wav") + " " + Path("out.wav"));
    ASSERT_EQ(0, run.code) << run.errors;
    EXPECT_NE(
        run.errors.find("note: " + Path("short.wav") + ": the header promises 4800 frames but the file holds 2000"),
        std::string::npos)
        << run.errors;
    // Only the whole frames are rendered, and the half frame is dropped.
    EXPECT_EQ(Read(Path("out.wav")).samples.size(), 2u * 2000u);
}

TEST_F(HostRender, AnInputCutShortWhileItIsReadIsAnErrorAndThePreviousOutputStays)
{
    // Sixty seconds of audio, cut to its header and one second while the host reads it.
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 48000 * 60, 48000);
    // Takes off the last 59 s of data, 48,000 × 59 × 8 = 22,656,000 bytes, which leaves the header
    // and one second.
    const std::uintmax_t oneSecond = fs::file_size(Path("in.wav")) - 48000 * 59 * 8;

    // The reader itself: frames read, the file cut, the next read an error.
    {
        std::string error;
        std::unique_ptr<AudioReader> reader = OpenAudioReader(Path("in.wav"), error);
        ASSERT_NE(reader, nullptr) << error;
        std::vector<float> block(2 * 4096);
        // The first read comes from the whole file, before the cut.
        ASSERT_EQ(reader->Read(block.data(), 4096), 4096);
        // A copy of the whole file, put back once the reader's check is done.
        fs::copy_file(Path("in.wav"), Path("whole.wav"));
        fs::resize_file(Path("in.wav"), oneSecond);
        std::int64_t got = 0;
        while ((got = reader->Read(block.data(), 4096)) > 0) {
        }
        // Once the reads reach the cut, the reader returns -1 and names both frame counts.
        EXPECT_EQ(got, -1);
        EXPECT_EQ(reader->Error(),
                  "the file was cut short while it was read: it ended after 48000 of its 2880000 frames");
        fs::rename(Path("whole.wav"), Path("in.wav"));
    }

    // The host: stopped as soon as it writes its temporary file, the input cut, resumed.
    std::ofstream(Path("out.wav")) << "keep me";
    const std::string library = BRIVO_LIBRARY;
    const std::string input = Path("in.wav");
    const std::string output = Path("out.wav");
    const std::string errors = Path("stderr.txt");
    // A fork of its own rather than StartHost, because standard error has to be caught in a file.
    const pid_t host = ::fork();
    ASSERT_NE(-1, host);
    if (host == 0) {
        // The child's standard error goes to stderr.txt, which is read after the host ends.
        const int to = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(to, 2);
        ::execl(CORVANE_HOST_PROGRAM, CORVANE_HOST_PROGRAM, "--library", library.c_str(), "-q", "--block", "64",
                input.c_str(), output.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool pending = false;
    // Polls without sleeping so that the stop lands as early as possible after the temporary file
    // appears.
    for (int wait = 0; wait < 1000000 && !pending; ++wait) pending = !OutputFilesOpen(host, dir).empty();
    // Stopped before the check, so the host reads no further while the input is cut.
    ASSERT_EQ(0, ::kill(host, SIGSTOP));
    ASSERT_TRUE(pending) << "the host should be writing its temporary file by now";
    int status = 0;
    // WNOHANG returns 0 while the child exists, stopped or running. Any other result means the
    // host ended too early.
    ASSERT_EQ(0, ::waitpid(host, &status, WNOHANG)) << "the host ended before the input could be cut";
    // The stopped host has only read the file's beginning, so after resuming it meets the new end.
    fs::resize_file(input, oneSecond);
    ASSERT_EQ(0, ::kill(host, SIGCONT));
    ASSERT_EQ(host, ::waitpid(host, &status, 0));
    // The host must exit with an error status, not die of a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(0, WEXITSTATUS(status));
    const std::string told = Contents(errors);
    EXPECT_NE(told.find(input + ": the file was cut short while it was read: it ended after "), std::string::npos)
        << told;
    EXPECT_TRUE("keep me" == Contents(output));
    EXPECT_EQ(StrayFiles({"in.wav", "out.wav"}), std::vector<std::string>());
}

}  // namespace

namespace {

// Runs a shell command line in folder, in which HOST stands for the host with its library;
// the exit status.
int ShellWithHost(std::string command, const std::string& folder)
{
    // Every "HOST" in the command is replaced by the program with --library. The command runs in
    // folder, so relative names work.
    const std::string host = std::string(CORVANE_HOST_PROGRAM) + " --library " + BRIVO_LIBRARY;
    for (std::size_t at; (at = command.find("HOST")) != std::string::npos;) command.replace(at, 4, host);
    // Returns -1 when the shell did not exit normally.
    const int status = std::system(("cd " + folder + " && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HostRender, StandardStreamsAndLinksToAPipeAreReadAndWritten)
{
    // Half a second of frames, 24,000, the count the report must give.
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 24000, 48000);
    ASSERT_EQ(0, Host(Path("in.wav") + " " + Path("plain.wav")).code);
    const std::string plain = Contents(Path("plain.wav"));
    // Each command reads or writes through standard streams, /dev/stdout or /proc/self/fd/1.
    // Without -q the report goes to standard error, where grep checks its lines.
    const struct {
        const char* command;  // leaves got.wav, which must hold what plain.wav holds
    } cases[] = {
        {"cat in.wav | HOST -q - got.wav"},
        {"HOST -q in.wav - | cat > got.wav"},
        {"HOST -q - - < in.wav > got.wav"},
        {"HOST -q in.wav /dev/stdout | cat > got.wav"},
        {"HOST -q in.wav /proc/self/fd/1 | cat > got.wav"},
        // With the report, which then goes to standard error, out of the audio's way.
        {"HOST in.wav - 2>report.txt | cat > got.wav && grep -q '^output  standard output' report.txt"},
        {"HOST in.wav /dev/stdout 2>report.txt | cat > got.wav && grep -q '^frames  24000' report.txt"},
        {"HOST -q in.wav - | sox -t wav - -t wav -e floating-point got.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(Path("got.wav"));
        // Checks the whole pipeline's status, including the grep at the end.
        ASSERT_EQ(0, ShellWithHost(c.command, dir.string()));
        // sox carries samples as 32-bit integers: within 1e-7 of the floats.
        if (std::string(c.command).find("sox") != std::string::npos)
            EXPECT_LT(LargestDifference(Read(Path("got.wav")), Read(Path("plain.wav"))), 1e-7);
        else EXPECT_TRUE(Contents(Path("got.wav")) == plain);
    }
}

TEST_F(HostRender, TemporaryFilesAreTheUsersAloneAndAKilledRunLeavesNoneBehind)
{
    // The host reads its input from a named pipe and waits there for more, its temporary
    // file open; then it is killed, which no handler can see.
    fs::create_directories(dir / "tmp");
    // Named pipes: the input keeps the host waiting, and out-pipe is an output that cannot be
    // renamed into place.
    ASSERT_EQ(0, ::mkfifo(Path("in.wav").c_str(), 0600));
    ASSERT_EQ(0, ::mkfifo(Path("out-pipe").c_str(), 0600));
    // Holding both ends means the host's open of out-pipe for writing does not wait for a reader.
    const int reader = ::open(Path("out-pipe").c_str(), O_RDWR | O_NONBLOCK);  // so that no open waits
    ASSERT_LE(0, reader);
    const struct {
        const char* output;
        fs::path folder;  // where its temporary file is made
    } cases[] = {
        {"out.wav", dir}, {"out-pipe", dir / "tmp"},  // gathered in the temporary folder, TMPDIR
    };
    // For out.wav the temporary file is made beside it. For out-pipe it is made in TMPDIR, the tmp
    // folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string library = BRIVO_LIBRARY;
        const std::string input = Path("in.wav");
        const std::string output = Path(c.output);
        const std::string temporary = Path("tmp");
        // umask 0 would leave a file made with mode 0666 open to everyone, so the 0600 checked
        // below must be set by the host itself.
        const pid_t host = StartHost(library, input, output, [&temporary] {
            ::setenv("TMPDIR", temporary.c_str(), 1);
            ::umask(0);  // the temporary file must not depend on the umask to be private
        });
        ASSERT_NE(-1, host);
        int pipe = -1;
        ASSERT_NO_FATAL_FAILURE(SendASecondOfAMinute(input, pipe));
        std::vector<std::string> open;
        for (int wait = 0; wait < 1000 && open.empty(); ++wait) {
            open = OutputFilesOpen(host, c.folder);
            if (open.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Exactly one temporary file must be open in that folder.
        ASSERT_EQ(open.size(), 1u) << "the host should be writing its temporary file by now";
        struct stat status = {};
        // stat through /proc/<pid>/fd/<n> reaches the open file even when it has no name.
        ASSERT_EQ(0, ::stat(open[0].c_str(), &status));
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "readable by the user alone";

        // No handler runs on SIGKILL, so the folders can be empty afterwards only if the temporary
        // file has no name in them.
        ASSERT_EQ(0, ::kill(host, SIGKILL));
        ASSERT_EQ(host, ::waitpid(host, nullptr, 0));
        ::close(pipe);
        EXPECT_EQ(StrayFiles({"in.wav", "out-pipe", "tmp"}), std::vector<std::string>());
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
    ::close(reader);
}

TEST_F(HostRender, OutputNamesUpToTheLongestTheSystemTakesAreRendered)
{
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 2400, 48000);
    ASSERT_EQ(0, Host(Path("in.wav") + " " + Path("plain.wav")).code);
    std::string accented;  // 125 two-byte letters: 250 bytes, 255 with ".wav" and one more letter
    for (int i = 0; i < 125; ++i) accented += "\xC3\xA9";
    // At 255 bytes a name has no room for anything added to it, yet the output must still be
    // written under it.
    const std::string names[] = {
        std::string(229, 'x') + ".wav",  // 233 bytes
        std::string(236, 'x') + ".wav",  // 240
        std::string(251, 'x') + ".wav",  // 255, the longest
        accented + "x.wav",              // 255, a letter that must not be cut in two
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const Outcome run = Host(Path("in.wav") + " '" + Path(name) + "'");
        ASSERT_EQ(run.code, 0) << run.errors;
        EXPECT_TRUE(Contents(Path(name)) == Contents(Path("plain.wav")));
        // A preset saved onto the same long name replaces the render and is 92 bytes.
        ASSERT_EQ(0, Host("--save-preset '" + Path(name) + "'").code);  // replaced as a preset
        EXPECT_EQ(fs::file_size(Path(name)), 92u);
        fs::remove(Path(name));
        // The long name is removed before the next one, so only the two reference files may
        // remain.
        EXPECT_EQ(StrayFiles({"in.wav", "plain.wav"}), std::vector<std::string>());
    }
}

TEST_F(HostRender, WriteFailuresAreToldInTheHostsOwnWordsAndKeepThePreviousOutput)
{
    // Far more than either limit below allows.
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 48000, 48000);  // 384 kB of samples
    std::ofstream(Path("out.wav")) << "keep me";
    // Each command must exit with 1 and print exactly this one line. The earlier out.wav must
    // survive, and no other file may be left.
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        // A device that is always full.
        {"HOST -q in.wav /dev/full", "corvane-host: /dev/full: cannot write the output into it: the disk is full\n"},
        {"HOST -q --save-preset /dev/full",
         "corvane-host: /dev/full: cannot write the output into it: the disk is full\n"},
        // A file size limit (ulimit -f counts KiB): the write fails with EFBIG.
        {"trap '' XFSZ; ulimit -f 64; HOST -q in.wav out.wav",
         "corvane-host: out.wav: cannot write the output: the file has grown larger than this system allows\n"},
        {"trap '' XFSZ; ulimit -f 64; HOST -q in.wav /dev/null",
         "corvane-host: /dev/null: cannot write the output: the file has grown larger than this system allows\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The subshell keeps the trap and ulimit to this command. Ignoring SIGXFSZ makes the
        // oversized write fail with EFBIG rather than kill the host.
        EXPECT_EQ(1, ShellWithHost("(" + c.command + ") 2>errors.txt", dir.string()));
        EXPECT_EQ(Contents(Path("errors.txt")), c.message);
        EXPECT_TRUE(Contents(Path("out.wav")) == "keep me");
        EXPECT_EQ(StrayFiles({"in.wav", "out.wav", "errors.txt"}), std::vector<std::string>());
    }
}

TEST_F(HostRender, AnOutputThatIsALoopOfLinksIsRefusedAndLeftAsItIs)
{
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 2400, 48000);
    const struct {
        std::vector<std::pair<std::string, std::string>> links;  // name, target
        std::string output;
    } cases[] = {
        {{{"a.wav", "b.wav"}, {"b.wav", "a.wav"}}, "a.wav"},
        {{{"self.wav", "self.wav"}}, "self.wav"},
        {{{"one.wav", "two.wav"}, {"two.wav", "three.wav"}, {"three.wav", "one.wav"}}, "two.wav"},
        {{{"a", "b"}, {"b", "a"}}, "a"},  // without an extension
    };
    for (const auto& c : cases) {
        for (const std::string& option : {std::string(""), std::string("--save-preset ")}) {
            SCOPED_TRACE(option + c.output);
            // The links are made anew for each case and option, and removed after the checks
            // below.
            for (const auto& [name, target] : c.links) fs::create_symlink(target, Path(name));
            const Outcome run = Host(option.empty() ? Path("in.wav") + " " + Path(c.output) : option + Path(c.output));
            // The message must be exact, and every link must still point where it did.
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.errors, "corvane-host: " + Path(c.output) +
                                      ": the symbolic links go round in a loop (or are too many to follow); it is "
                                      "left as it is\n");
            for (const auto& [name, target] : c.links) {
                EXPECT_TRUE(fs::is_symlink(Path(name))) << name;
                EXPECT_EQ(fs::read_symlink(Path(name)), target);
                fs::remove(Path(name));
            }
            EXPECT_EQ(StrayFiles({"in.wav"}), std::vector<std::string>());
        }
    }
}

TEST_F(HostRender, AWaitForTheRegistrysLockIsToldAndGivenUp)
{
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 2400, 48000);
    const std::string registry = Path("registry.txt");
    // The host gives up waiting for the registry's lock after 0.3 s.
    const std::string environment = "CORVANE_REGISTRY=" + registry + " CORVANE_REGISTRY_WAIT=0.3";
    // Registers the library into the test's registry file, so that loading by class id can work.
    ASSERT_EQ(0, std::system(("CORVANE_REGISTRY=" + registry + " " + REGSVR_PROGRAM + " /s " + BRIVO_LIBRARY).c_str()));
    // A registration that does not end holds the lock: here the test holds it.
    const int lock = ::open((registry + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_LE(0, lock);
    // The exclusive lock is held through the open file. O_CLOEXEC on that open keeps the shell
    // that system starts from holding it too.
    ASSERT_EQ(0, ::flock(lock, LOCK_EX));
    // The host is run without --library, so it must read the locked registry.
    const Outcome run = Host(Path("in.wav") + " " + Path("out.wav"), environment, false);
    ::close(lock);
    // Giving up on the lock ends the run with exit code 3.
    EXPECT_EQ(run.code, 3);
    // The waiting notice is the first line of the error text.
    EXPECT_EQ(run.errors.find("corvane-host: waiting for the registry file " + registry +
                              ": another program holds its lock (giving up after 0.3 s)\n"),
              0u)
        << run.errors;
    EXPECT_NE(run.errors.find("another program has held its lock " + registry + ".lock for 0.3 s"), std::string::npos)
        << run.errors;
    // No output is created when the registry cannot be read.
    EXPECT_FALSE(fs::exists(Path("out.wav")));
    // Once the lock is free the same run renders.
    const Outcome free = Host(Path("in.wav") + " " + Path("out.wav"), environment, false);
    // With the lock released, the same run renders and says nothing.
    EXPECT_EQ(free.code, 0) << free.errors;
    EXPECT_EQ(free.errors, "");
}

}  // namespace

namespace {

// A small file system of the test's own, unmounted again at the end.
class SmallDisk {
public:
    // Mounts a 64 KiB tmpfs only when running as root and only if mount succeeds. Mounted reports
    // which happened.
    explicit SmallDisk(const fs::path& at) : at(at)
    {
        fs::create_directories(at);
        mounted =
            ::geteuid() == 0 &&
            std::system(("mount -t tmpfs -o size=64k,mode=0755 tmpfs " + at.string() + " 2>/dev/null").c_str()) == 0;
    }
    ~SmallDisk()
    {
        // Unmounts only what this object mounted.
        if (mounted) (void)std::system(("umount " + at.string()).c_str());
    }
    // Copying is deleted, so a mount is unmounted only once.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted; }

private:
    fs::path at;
    bool mounted = false;
};

TEST_F(HostRender, AFullDiskIsToldInTheHostsOwnWordsAndKeepsThePreviousOutput)
{
    // 384,000 bytes of samples cannot fit on a 64 KiB disk.
    WriteConstant(Path("in.wav"), 0.5f, -0.25f, 48000, 48000);  // 384 kB of samples
    const SmallDisk disk(dir / "small");
    // GTEST_SKIP returns from the test, and the destructor then has nothing to unmount.
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root and a system that allows it";
    // The earlier output on the small disk, 7 bytes, which must survive.
    std::ofstream(Path("small/out.wav")) << "keep me";
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {"HOST -q in.wav small/out.wav", "corvane-host: small/out.wav: cannot write the output: the disk is full\n"},
        // Gathered for a device in a temporary folder on the full disk.
        {"TMPDIR=$PWD/small HOST -q in.wav /dev/null",
         "corvane-host: /dev/null: cannot write the output: the disk is full\n"},
    };
    // The TMPDIR case writes to /dev/null, but its temporary file is made on the full disk, so the
    // same message appears for the device.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(1, ShellWithHost("(" + c.command + ") 2>errors.txt", dir.string()));
        EXPECT_EQ(Contents(Path("errors.txt")), c.message);
        EXPECT_TRUE(Contents(Path("small/out.wav")) == "keep me");
        // The folder's first and, as the next line checks, only entry is the earlier output, so no
        // temporary file is left on the full disk.
        EXPECT_EQ(fs::directory_iterator(dir / "small")->path().filename(), "out.wav");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "small"), fs::directory_iterator()), 1);
    }
}

}  // namespace
