// Parses the host's command line.
#include "host/HostOptions.h"

#include "host/ParamCatalog.h"

namespace corvane {

namespace {

// The largest media sample the host sends, in frames (about 10 s at 96 kHz).
constexpr long largestBlock = 1L << 20;

}  // namespace

// Reads the arguments left to right. Later options overwrite earlier ones for single-valued
// fields, while settings accumulate. On failure, options may already be partly filled in.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error)
{
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Consumes the next argument and advances the loop index past it, so the value is not read
        // again as a file name. It fails with a message when the option is the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // The next argument is taken even if it begins with '-', so "--set -x" takes "-x" as
            // its value.
            into = args[++i];
            return true;
        };
        // A file name, which may not be empty: an empty one would read as "not given".
        auto file = [&](std::string& into) {
            if (!value(into)) return false;
            // value sets error only when the argument is missing; an empty name gets its own
            // message here.
            if (into.empty()) error = arg + " is given an empty file name";
            return !into.empty();
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--bypass") {
            // Bypass is just another setting, kept among --set settings in command-line order.
            options.settings.push_back("Enabled=1");
        } else if (arg == "--set") {
            if (!value(text)) return false;
            options.settings.push_back(text);
        } else if (arg == "--automation") {
            if (!file(options.automationFile)) return false;
        } else if (arg == "--preset") {
            if (!file(options.presetIn)) return false;
        } else if (arg == "--save-preset") {
            if (!file(options.presetOut)) return false;
        } else if (arg == "--library") {
            if (!file(options.library)) return false;
        } else if (arg == "--bits") {
            if (!value(text)) return false;
            if (text == "float" || text == "32f") options.encoding = SampleEncoding::Float32;
            else if (text == "16") options.encoding = SampleEncoding::Pcm16;
            else if (text == "24") options.encoding = SampleEncoding::Pcm24;
            else {
                error = "--bits takes float, 16 or 24, not '" + text + "'";
                return false;
            }
            // Separates an explicit choice from the Float32 default, which --bits float also
            // gives.
            options.encodingGiven = true;
        } else if (arg == "--block") {
            double frames = 0;
            if (!value(text)) return false;
            // Accepts only whole numbers from 1 to 1048576, so "1e3" passes and "4096.5" fails.
            // The range checks come first and short-circuit, so long(frames) is never converted
            // from an out-of-range value.
            if (!ParseNumber(text, &frames) || frames < 1 || frames > largestBlock || frames != long(frames)) {
                error = "--block takes a whole number of frames from 1 to " + std::to_string(largestBlock);
                return false;
            }
            options.blockFrames = long(frames);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            error = "unknown option " + arg + " (see --help)";
            return false;
        } else {
            files.push_back(arg);
        }
    }
    // Help and list succeed before any file count check, whatever files were given.
    if (options.help || options.list) return true;
    const std::size_t wanted = options.demo ? 1 : 2;
    // With --save-preset and no files, parsing succeeds with input and output left empty.
    if (files.size() == 0 && !options.presetOut.empty() && !options.demo) return true;  // only saving a preset
    // For example, --demo with two files fails, and so does one file without --demo.
    if (files.size() != wanted) {
        error = options.demo ? "--demo takes one file: the output" : "expected an input and an output file";
        return false;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].empty()) {
            // The last name is the output, so with --demo the only file is reported as the output.
            error = i + 1 == files.size() ? "the output file name is empty" : "the input file name is empty";
            return false;
        }
    }
    if (options.demo) {
        options.output = files[0];
    } else {
        options.input = files[0];
        options.output = files[1];
    }
    return true;
}

// The help text is laid out as it prints.
// clang-format off
std::string HostHelp(const std::string& program)
{
    return "Usage: " + program + " [options] INPUT OUTPUT\n"
           "       " + program + " [options] --demo OUTPUT\n"
           "       " + program + " --list\n"
           "\n"
           "Renders an audio file through the Corvane cross-feed plug-in, loaded as a host\n"
           "loads it, and prints a report of levels and speed.\n"
           "\n"
           "Options:\n"
           "  --set LABEL=VALUE   set a parameter in its display units (repeatable);\n"
           "                      --list shows the labels, units, ranges and defaults\n"
           "  --bypass            the same as --set Enabled=1: pass the audio unchanged\n"
           "  --automation FILE   automate parameters from a text file (format below)\n"
           "  --preset FILE       load settings saved with --save-preset\n"
           "  --save-preset FILE  save the settings (after --preset and --set) to FILE;\n"
           "                      without INPUT and OUTPUT nothing is rendered\n"
           "  --bits float|16|24  output samples: 32-bit float (default), 16- or 24-bit PCM\n"
           "  --library PATH      load Corvane from this library's entry points\n"
           "                      instead of by class id from the registration\n"
           "  --block FRAMES      frames per buffer sent to the plug-in (default 4096)\n"
           "  --demo              render a built-in stereo test signal with automation\n"
           "  -q, --quiet         print no report\n"
           "  -h, --help          show this text\n"
           "\n"
           "Input: any file libsndfile reads (WAV, FLAC, AIFF, ...), mono or stereo, any\n"
           "sample format. The output's type follows its extension (.wav, .flac, .aiff,\n"
           "...); it is written to a temporary file and renamed only when all went well.\n"
           "INPUT '-' reads standard input, OUTPUT '-' writes standard output (WAV).\n"
           "Values outside a parameter's range are held to the range.\n"
           "\n"
           "Automation file: one segment per line, '#' starts a comment:\n"
           "  # parameter  start  end  from  to  curve\n"
           "  PanL         1.0    3.0  10    40  linear\n"
           "  GainR        2.5    4.0  10    14  square\n"
           "Times in seconds, values in display units, curves: jump, linear, square,\n"
           "invsquare, sine.\n"
           "\n"
           "Examples:\n"
           "  " + program + " song.wav out.wav\n"
           "  " + program + " --set PanL=20 --set PanR=30 --bits 24 song.flac out.flac\n"
           "  " + program + " --automation moves.txt --preset warm.cvp song.wav out.wav\n"
           "  " + program + " -q song.wav - | sox -t wav - song.flac\n"
           "\n"
           "Exit status: 0 success, 1 failure, 2 bad command line, 3 the registry file\n"
           "stayed locked by another program.\n";
}
// clang-format on

}  // namespace corvane
