// The native installer's command line and environment settings.
#include "setup/posix/SetupOptions.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace corvane {

namespace {

// An empty variable counts as unset, so CORVANE_INSTALL_DIR="" falls back to the default folder.
bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    // Doubles the buffer (4096, 8192, ...) until the path fits; any error other than ERANGE gives
    // an empty string.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Relative paths are taken from the current directory, so that what the
// registration tool records does not depend on where the host is started.
std::string Absolute(const std::string& path)
{
    // An empty path is returned unchanged. When the current directory cannot be read, the path
    // stays relative.
    if (path.empty() || path[0] == '/') return path;
    const std::string current = CurrentDirectory();
    return current.empty() ? path : current + "/" + path;
}

std::string DefaultInstallFolder(const std::function<const char*(const char*)>& environment)
{
    const char* dataHome = environment("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when absolute; a relative value falls through to HOME, e.g.
    // HOME=/home/u gives "/home/u/.local/share/Halvex Audio".
    if (IsSet(dataHome) && dataHome[0] == '/') return std::string(dataHome) + "/Halvex Audio";
    const char* home = environment("HOME");
    if (IsSet(home)) return std::string(home) + "/.local/share/Halvex Audio";
    // An empty result makes Parse report that there is no install folder.
    return std::string();
}

}  // namespace

SetupOptions SetupOptions::Parse(int argc, char** argv, const std::function<const char*(const char*)>& environment,
                                 const std::string& programFolder)
{
    static const option longOptions[] = {
        {"folder", required_argument, nullptr, 'd'},
        {"regsvr", required_argument, nullptr, 'r'},
        {"yes", no_argument, nullptr, 'y'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    SetupOptions options;
    std::string folder;
    std::string tool;
    optind = 0;  // start afresh, also when parsing more than once in a process
    opterr = 0;  // errors are reported through `error`
    int option;
    // The leading '+' stops at the first non-option argument, so the check below reports it. With
    // opterr 0, an unknown option or a missing value returns '?', which the default case reports.
    while ((option = getopt_long(argc, argv, "+d:r:yh", longOptions, nullptr)) != -1) {
        switch (option) {
        // A repeated option keeps its last value.
        case 'd': folder = optarg; break;
        case 'r': tool = optarg; break;
        case 'y': options.assumeYes = true; break;
        case 'h': options.showHelp = true; break;
        default: options.error = std::string("unknown option or missing value: ") + argv[optind - 1]; return options;
        }
    }
    if (optind < argc) {
        // For example, "BrivoSetup extra" gives "unexpected argument: extra".
        options.error = std::string("unexpected argument: ") + argv[optind];
        return options;
    }

    // Precedence is --folder, then CORVANE_INSTALL_DIR, then the per-user default.
    if (folder.empty() && IsSet(environment("CORVANE_INSTALL_DIR"))) folder = environment("CORVANE_INSTALL_DIR");
    if (folder.empty()) folder = DefaultInstallFolder(environment);
    if (folder.empty()) {
        options.error = "no install folder: HOME is not set; use --folder DIR";
        return options;
    }
    // Applied after the defaults, so a relative value from the environment is resolved against the
    // current directory too.
    options.installFolder = Absolute(folder);

    if (tool.empty() && IsSet(environment("CORVANE_REGSVR"))) tool = environment("CORVANE_REGSVR");
    // When ProgramFolder falls back to ".", this gives "./corvane-regsvr", which Absolute then
    // bases on the current directory.
    if (tool.empty()) tool = programFolder + "/corvane-regsvr";
    options.registrationTool = Absolute(tool);
    return options;
}

const char* SetupOptions::Usage()
{
    return "Usage: BrivoSetup [--folder DIR] [--regsvr PATH] [--yes] [--help]\n"
           "Installs the Brivo library from the current directory into DIR and registers it.\n"
           "\n"
           "  -d, --folder DIR   install folder (default: $CORVANE_INSTALL_DIR, else\n"
           "                     $XDG_DATA_HOME/Halvex Audio or ~/.local/share/Halvex Audio)\n"
           "  -r, --regsvr PATH  registration tool (default: $CORVANE_REGSVR, else\n"
           "                     corvane-regsvr beside this program)\n"
           "  -y, --yes          answer OK to every question without asking\n"
           "  -h, --help         show this text\n"
           "\n"
           "Without --yes, questions are asked on the terminal; when standard input is not\n"
           "a terminal they are answered Cancel.\n";
}

}  // namespace corvane
