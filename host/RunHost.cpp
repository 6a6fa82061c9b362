// The host's run, from the command line to the report.
#include "host/RunHost.h"

#include "host/AutomationFile.h"
#include "host/OverflowCheck.h"
#include "host/PendingFile.h"
#include "host/PluginLoader.h"
#include "host/PresetFile.h"
#include "host/ProgressBar.h"
#include "host/RenderGraph.h"
#include "host/SignalStats.h"
#include "host/TestSignal.h"

#include "automation/ParamAutomation.h"
#include "effect/ParamDescriptor.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace corvane {

namespace {

// An automation file larger than this is not one.
constexpr std::size_t largestAutomationFile = 16 << 20;

// Interface pointers the run needs of the plug-in, released together.
struct PluginInterfaces {
    // LoadPlugin fills filter, and Query fills the other three from it; each pointer that is not
    // null holds one reference, which the destructor gives up.
    IBaseFilter* filter = nullptr;
    IMediaParamInfo* info = nullptr;
    IMediaParams* params = nullptr;
    IPersistStream* persist = nullptr;

    // The pointers are released in the reverse of the order Query takes them, with filter last.
    // Members still null after a Query that stopped partway are skipped, so nothing needs undoing
    // by hand.
    ~PluginInterfaces()
    {
        if (persist != nullptr) persist->Release();
        if (params != nullptr) params->Release();
        if (info != nullptr) info->Release();
        if (filter != nullptr) filter->Release();
    }

    // Needs filter to be set. It stops at the first interface the plug-in lacks and names that
    // interface in error; the interfaces already found stay in their members for the destructor to
    // release.
    bool Query(std::string& error)
    {
        void* found = nullptr;
        if (FAILED(filter->QueryInterface(IID_IMediaParamInfo, &found))) return Missing("IMediaParamInfo", error);
        info = static_cast<IMediaParamInfo*>(found);
        if (FAILED(filter->QueryInterface(IID_IMediaParams, &found))) return Missing("IMediaParams", error);
        params = static_cast<IMediaParams*>(found);
        if (FAILED(filter->QueryInterface(IID_IPersistStream, &found))) return Missing("IPersistStream", error);
        persist = static_cast<IPersistStream*>(found);
        return true;
    }

    static bool Missing(const char* name, std::string& error)
    {
        error = std::string("the plug-in does not offer ") + name;
        return false;
    }
};

// Holds the state of one run as its steps hand it on: the plug-in and its catalog, the reader, the
// chosen container and encoding, the automation, and the stats and time the report reads.
class Run {
public:
    // Keeps a reference to options, so the options must outlive the Run; RunHost builds the Run as
    // a temporary inside its own call.
    Run(const HostOptions& options, std::FILE* out, std::FILE* err) : options(options), out(out), err(err) {}

    // The steps run in a fixed order and the first failure ends the run. The plug-in and its
    // catalog come before listing or settings, and settings come before the preset capture and the
    // render. With --list the run ends before any setting is applied, and without an output path
    // only the preset work is done.
    int Execute()
    {
        if (!LoadPlugin() || !ReadCatalog()) return Fail();
        if (options.list) {
            std::fputs(catalog.Listing().c_str(), out);
            return 0;
        }
        if (!ApplySettings()) return Fail();
        // The settings as they stand before the render moves them; saved only once the
        // run has succeeded.
        std::string preset;
        // The writable check comes first, so an unwritable preset path fails before the state is
        // captured or any audio is rendered.
        if (!options.presetOut.empty() &&
            (!PendingFile::CheckWritable(options.presetOut, error) || !CaptureSettings(plugin.persist, preset, error)))
            return Fail();
        if (!options.output.empty()) {
            if (!OpenInput() || !ChooseOutput() || !ReadAutomation() || !Render()) return Fail();
        }
        if (!options.presetOut.empty() && !WriteWholeFile(options.presetOut, preset, error)) return Fail();
        // The report reads the reader and stats that only Render sets, so it is printed only when
        // an output was rendered.
        if (!options.output.empty() && !options.quiet) Report();
        return 0;
    }

private:
    // The message is whatever the failed step left in error. exitRegistryLocked is returned only
    // when LoadPlugin saw the registry-timeout result.
    int Fail()
    {
        WriteText(err, "corvane-host: " + error + "\n");
        return registryLocked ? exitRegistryLocked : exitFailure;
    }

    // An empty library path creates the plug-in from its class identifier; otherwise it is made
    // from the library given. Query runs only after creation succeeds, because it uses
    // plugin.filter.
    bool LoadPlugin()
    {
        const HRESULT hr = options.library.empty() ? loader.CreateByClassId(&plugin.filter, error)
                                                   : loader.CreateFromLibrary(options.library, &plugin.filter, error);
        registryLocked = hr == registryWaitTimedOut;
        return SUCCEEDED(hr) && plugin.Query(error);
    }

    // Every later step that names a parameter, whether from a preset, a --set or automation, looks
    // it up in this catalog.
    bool ReadCatalog() { return SUCCEEDED(ParamCatalog::Read(plugin.info, catalog, error)); }

    // Preset first, then the settings in the order given, so that --set refines a preset.
    // Every value is held to its parameter's range where it enters, as the Linux plug-ins
    // hold theirs: the filter takes any value, and one far outside the range makes absurd
    // output.
    bool ApplySettings()
    {
        if (!options.presetIn.empty()) {
            if (!LoadPreset(plugin.persist, options.presetIn, catalog, error)) return false;
            // After a preset loads, each parameter is read back, and only those outside their
            // range are set again, held to it, with a note naming the preset file. A parameter
            // that cannot be read is left as the preset set it.
            for (const ParamDescription& param : catalog.Params()) {
                MP_DATA value = 0.0f;
                if (FAILED(plugin.params->GetParam(param.index, &value))) continue;
                if (!RangeNote(param, value).empty() && !SetHeld(param, value, " (from " + options.presetIn + ")"))
                    return false;
            }
        }
        // Settings go in one by one in command-line order, and parsing stops the run at the first
        // bad one.
        for (const std::string& text : options.settings) {
            const ParamDescription* param = nullptr;
            float value = 0.0f;
            if (!ParseSetting(text, catalog, &param, &value, error)) return false;
            if (!SetHeld(*param, value, "")) return false;
        }
        return true;
    }

    // Sets the parameter to value held to its range, with a note naming source when the
    // value was outside it.
    bool SetHeld(const ParamDescription& param, float value, const std::string& source)
    {
        // RangeNote is empty for a value inside the range. The note is only a message: the plug-in
        // receives the held value either way.
        const std::string note = RangeNote(param, value);
        const float held = HeldToRange(value, param.minimum, param.maximum);
        if (!note.empty())
            WriteText(err, "corvane-host: note: " + note + source + "; held to " + NumberText(held) + "\n");
        const HRESULT hr = plugin.params->SetParam(param.index, held);
        if (FAILED(hr)) {
            error = "setting " + param.label + " failed (" + HresultText(hr) + ")";
            return false;
        }
        return true;
    }

    bool OpenInput()
    {
        // --demo replaces the input file with a generated test signal, which also brings its own
        // automation text in ReadAutomation.
        if (options.demo) {
            reader = std::make_unique<TestSignal>();
            inputName = "built-in test signal";
        } else {
            reader = OpenAudioReader(options.input, error);
            inputName = InputName(options.input);
            if (reader == nullptr) return false;
        }
        const AudioInfo& info = reader->Info();
        // This is only a note, and the render goes on with the frames the file holds. For example,
        // a header promising 48000 frames over 44100 held gives a note and a render of 44100.
        // Frames of -1, a stream of unknown length, skip the note.
        if (info.promisedFrames > info.frames && info.frames >= 0)
            WriteText(err, "corvane-host: note: " + inputName + ": the header promises " +
                               std::to_string(info.promisedFrames) + " frames but the file holds " +
                               std::to_string(info.frames) + "; rendering those\n");
        if (info.channels < 1 || info.channels > 2) {
            error = inputName + ": " + std::to_string(info.channels) + " channels; Corvane takes mono or stereo audio";
            return false;
        }
        // The input rate is compared with ParamAutomation::lowestRate after casting that value to
        // int, and a lower rate is refused before anything is rendered.
        if (info.sampleRate < static_cast<int>(ParamAutomation::lowestRate)) {
            error = inputName + ": a sample rate of " + std::to_string(info.sampleRate) + " Hz is too low";
            return false;
        }
        return true;
    }

    bool ChooseOutput()
    {
        // The output path is checked before any work, so an unwritable path fails before the
        // plug-in is connected.
        if (!PendingFile::CheckWritable(options.output, error)) return false;
        container = ContainerOf(options.output);
        // A device or pipe (/dev/null, a named pipe) takes WAV unless its name says otherwise.
        if (container.empty() && PendingFile::IsDeviceOrPipe(options.output)) container = "wav";
        if (!CanWriteContainer(container)) {
            error = options.output + ": cannot write " +
                    (container.empty() ? "files without an extension" : "." + container + " files");
            return false;
        }
        encoding = options.encoding;
        // When the container cannot hold the encoding, an encoding given on the command line is an
        // error. The default float encoding instead falls back to 24-bit PCM.
        if (!ContainerHolds(container, encoding)) {
            if (options.encodingGiven) {
                error = "." + container + " files cannot hold 32-bit float samples; use --bits 16 or 24";
                return false;
            }
            encoding = SampleEncoding::Pcm24;
        }
        return true;
    }

    bool ReadAutomation()
    {
        std::string text;
        std::string source = "built-in automation";
        // Automation comes from the file given, or else from the demo signal's own text. With
        // neither, automation stays empty and nothing is sent to the plug-in.
        if (!options.automationFile.empty()) {
            source = options.automationFile;
            // The file is read with a cap of 16 << 20 = 16777216 bytes; a larger file fails here.
            if (!ReadWholeFile(options.automationFile, largestAutomationFile, text, error)) return false;
        } else if (options.demo) {
            text = TestSignal::ParamSource();
        } else {
            return true;
        }
        AutomationParse parsed = ParseAutomation(text, catalog);
        if (!parsed.ok) {
            error = source + ": " + parsed.error;
            return false;
        }
        // Out-of-range values are reported first; HoldToRanges then adjusts the segments before
        // they are kept.
        for (const std::string& note : RangeNotes(parsed.segments, catalog))
            WriteText(err, "corvane-host: note: " + source + ": " + note + "; held to the range\n");
        HoldToRanges(parsed.segments, catalog);
        automation = std::move(parsed.segments);
        automationSource = source;
        return true;
    }

    // The envelopes go in after the connection, which gives the plug-in the sample rate
    // their times are converted with.
    bool SendAutomation()
    {
        // When the call fails, refused is the index of the parameter whose segments the plug-in
        // rejected. The message uses its label when the catalog knows that index, and its number
        // otherwise.
        DWORD refused = 0;
        const HRESULT hr = corvane::SendAutomation(plugin.params, automation, &refused);
        if (FAILED(hr)) {
            const ParamDescription* param = catalog.FindIndex(refused);
            error = automationSource + ": the plug-in refused the segments of " +
                    (param != nullptr ? param->label : "parameter " + std::to_string(refused)) + " (" +
                    HresultText(hr) + ")";
            return false;
        }
        return true;
    }

    bool Render()
    {
        const AudioInfo& info = reader->Info();
        // The output goes through PendingFile and is committed only after every check below has
        // passed, so a failed render does not commit it.
        PendingFile pending(options.output);
        if (!pending.Open(error)) return false;
        std::unique_ptr<AudioWriter> writer =
            CreateAudioWriter(pending.Stream(), container, info.channels, info.sampleRate, encoding, error);
        if (writer == nullptr) {
            error = OutputName() + ": " + error;
            return false;
        }

        // A quiet run prints no levels: its stats only count the frames.
        inStats = std::make_unique<SignalStats>(info.channels, !options.quiet);
        outStats = std::make_unique<SignalStats>(info.channels, !options.quiet);
        std::string writeError;
        // Sent records each input block and Received checks each output block against it, so
        // output that is not finite where its input was finite is caught at its first frame.
        OverflowCheck overflow(info.channels);
        // Runs on the streaming thread inside graph.Send. It cannot pass a text back through the
        // graph, so it leaves one in writeError, which replaces the graph's own message when Send
        // fails. The overflow check comes before stats and writing, so a block that fails it is
        // never written.
        auto consume = [&](const float* frames, LONG frameCount) -> HRESULT {
            if (!overflow.Received(frames, frameCount)) {
                writeError = OverflowMessage(overflow.FirstOverflow(), info.sampleRate);
                return E_FAIL;
            }
            outStats->Add(frames, frameCount);
            if (writer->Write(frames, frameCount)) return S_OK;
            writeError = OutputName() + ": " + writer->Error();
            return E_FAIL;
        };

        const auto started = std::chrono::steady_clock::now();
        {
            // The graph lives in this block, so its destructor stops the filters and breaks the
            // connections before the frame counts are compared and the writer is closed. Each
            // early return tears it down the same way.
            RenderGraph graph(plugin.filter);
            if (!graph.Connect(info.channels, info.sampleRate, options.blockFrames, consume, error)) return false;
            // SendAutomation runs between Connect and Start, so the envelopes are in place before
            // the first buffer streams.
            if (!SendAutomation() || !graph.Start(error)) return false;
            // One buffer of interleaved frames: for example, 4096 frames of stereo take 8192
            // floats.
            std::vector<float> block(std::size_t(options.blockFrames) * std::size_t(info.channels));
            ProgressBar progress(err, info.frames, info.sampleRate);
            for (;;) {
                const std::int64_t got = reader->Read(block.data(), options.blockFrames);
                // A negative count is a read error and zero is the end. An interrupt is checked
                // only between blocks, after a read that returned frames.
                if (got < 0) {
                    error = inputName + ": " + reader->Error();
                    return false;
                }
                if (got == 0) break;
                if (InterruptRequested()) {
                    error = "interrupted";
                    return false;
                }
                // The input stats and the overflow check see each block before the plug-in does,
                // so the input counts include a block whose Send then fails.
                inStats->Add(block.data(), got);
                overflow.Sent(block.data(), got);
                if (!graph.Send(block.data(), LONG(got), error)) {
                    if (!writeError.empty()) error = writeError;
                    return false;
                }
                progress.Update(inStats->Frames());
            }
            progress.Finish();
            // A stream that ends before the count its header gave (a file cut short
            // while it was read fails in the reader instead).
            if (info.frames > inStats->Frames())
                WriteText(err, "corvane-host: note: " + inputName + ": the header promises " +
                                   std::to_string(info.frames) + " frames but the input held " +
                                   std::to_string(inStats->Frames()) + "\n");
            // Finish returns true once end of stream has reached the sink, so every output buffer
            // has passed through consume before the counts are compared.
            if (!graph.Finish(error)) return false;
            graph.Stop();
        }
        // The time covers connection, streaming and teardown, but not closing the writer.
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // A plug-in that holds back or drops frames fails the run even when every buffer it gave
        // was written; for example, 48000 frames in and 47616 out.
        if (outStats->Frames() != inStats->Frames()) {
            error = "the plug-in gave back " + std::to_string(outStats->Frames()) + " of " +
                    std::to_string(inStats->Frames()) + " frames";
            return false;
        }
        if (!writer->Close()) {
            error = OutputName() + ": " + writer->Error();
            return false;
        }
        // The output appears only after writing and closing have both succeeded.
        return pending.Commit(error);
    }

    // Why the render was stopped: output samples turned non-finite where the input's were
    // finite, which values held to their ranges do only to input near the largest float.
    std::string OverflowMessage(std::int64_t frame, int rate) const
    {
        // 80 characters hold the longest result, a 19-digit frame and its seconds. For example,
        // frame 96000 at 48000 Hz gives "frame 96000 (2.000 s)".
        char at[80];
        std::snprintf(at, sizeof at, "frame %lld (%.3f s)", static_cast<long long>(frame), double(frame) / rate);
        return OutputName() + ": not written: from " + at +
               " the render turns finite input into samples that are not finite numbers; the input is too loud for "
               "these settings";
    }

    // How messages name the output: "standard output" for "-", else the path given.
    std::string OutputName() const
    {
        return PendingFile::IsStandardOutput(options.output) ? "standard output" : options.output;
    }

    // The report goes to standard output, unless the audio does.
    void Report()
    {
        // IsSameFile covers a standard output redirected to the output path. The report then goes
        // to err so that it does not mix with the audio.
        if (PendingFile::IsStandardOutput(options.output) || IsSameFile(out, options.output)) out = err;
        const AudioInfo& info = reader->Info();
        const double seconds = double(inStats->Frames()) / info.sampleRate;
        WriteText(out, "input   " + inputName + ": " + std::to_string(info.channels) + " channel" +
                           (info.channels == 1 ? "" : "s") + " at " + std::to_string(info.sampleRate) + " Hz\n");
        WriteText(out, "output  " + OutputName() + "\n");
        std::fprintf(out, "frames  %lld (%.3f s)\n", static_cast<long long>(inStats->Frames()), seconds);
        if (!automation.empty())
            WriteText(out, "automation  " + std::to_string(automation.size()) + " segment" +
                               (automation.size() == 1 ? "" : "s") + " from " + automationSource + "\n");
        // Indexed by channel. Only one or two channels reach here, since OpenInput refuses any
        // other count.
        static const char* const names[] = {"left", "right"};
        for (int channel = 0; channel < info.channels; ++channel) {
            const char* name = info.channels == 1 ? "mono" : names[channel];
            std::fprintf(out, "%-5s   in:  peak %-12s rms %-12s  out: peak %-12s rms %s\n", name,
                         SignalStats::Decibels(inStats->Peak(channel)).c_str(),
                         SignalStats::Decibels(inStats->Rms(channel)).c_str(),
                         SignalStats::Decibels(outStats->Peak(channel)).c_str(),
                         SignalStats::Decibels(outStats->Rms(channel)).c_str());
        }
        std::fprintf(out, "time    %.3f s", elapsed);
        // The speed is printed only for a positive elapsed time, which keeps the division defined.
        // For example, 60 s of audio in 0.5 s prints 120 x real time.
        if (elapsed > 0.0) std::fprintf(out, " (%.0f x real time)", seconds / elapsed);
        std::fprintf(out, "\n");
    }

    const HostOptions& options;
    std::FILE* out;
    std::FILE* err;
    std::string error;
    PluginLoader loader;  // declared before the interfaces: unloads after they are released
    PluginInterfaces plugin;
    ParamCatalog catalog;
    std::unique_ptr<AudioReader> reader;
    std::string inputName;
    std::string container;
    SampleEncoding encoding = SampleEncoding::Float32;
    std::vector<AutomationSegment> automation;
    std::string automationSource;
    std::unique_ptr<SignalStats> inStats;
    std::unique_ptr<SignalStats> outStats;
    double elapsed = 0.0;
    bool registryLocked = false;  // another program kept the registry locked past the longest wait
};

}  // namespace

// A command-line error returns exitUsage with the program's name in front, and help prints before
// any plug-in is loaded. Only then does a Run begin, and options outlives it.
int RunHost(const std::string& program, const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(args, options, error)) {
        WriteText(err, program + ": " + error + "\n");
        return exitUsage;
    }
    if (options.help) {
        std::fputs(HostHelp(program).c_str(), out);
        return 0;
    }
    return Run(options, out, err).Execute();
}

}  // namespace corvane
