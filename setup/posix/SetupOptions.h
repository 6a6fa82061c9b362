// The native installer's settings: install folder, registration tool and
// whether questions are answered OK without asking, from options and environment.
#pragma once

#include <functional>
#include <string>

namespace corvane {

struct SetupOptions {
    std::string installFolder;     // absolute
    std::string registrationTool;  // absolute path of the registration stand-in
    bool assumeYes = false;        // answer OK to every question, without asking
    bool showHelp = false;
    std::string error;  // set when the command line is not understood

    // Reads `--folder DIR` (else $CORVANE_INSTALL_DIR, else the per-user data folder
    // "$XDG_DATA_HOME/Halvex Audio" or "~/.local/share/Halvex Audio"), `--regsvr PATH`
    // (else $CORVANE_REGSVR, else "corvane-regsvr" in `programFolder`), `--yes` and `--help`.
    // `environment` looks a variable up, returning null when it is not set.
    static SetupOptions Parse(int argc, char** argv, const std::function<const char*(const char*)>& environment,
                              const std::string& programFolder);

    static const char* Usage();
};

}  // namespace corvane
