// The installer's steps: clear the host's exclusion entry, ask, find the library in
// the current directory, create the install folder, copy the library into it, start
// the registration tool on the copy and report completion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "setup/InstallPlan.h"
#include "setup/SetupSystem.h"

namespace corvane {

class Installer {
public:
    // The current directory is read into this many characters, and the source
    // path (directory, name, terminator) must fit this many bytes.
    static constexpr std::uint32_t CurrentFolderChars = 1000;
    static constexpr std::size_t SourcePathBytes = 1001;
    // The registration reads the library's path into 260 characters with its terminator;
    // a longer destination would be copied but never registered.
    static constexpr std::size_t LongestRegisteredPath = 259;
    // The exit codes: done or cancelled by the user, and a step that failed.
    static constexpr std::uint32_t ExitDone = 0;
    static constexpr std::uint32_t ExitFailed = 1;

    Installer(SetupSystem& system, const InstallPlan& plan);

    // Runs the installation once, start to finish; every way out ends the process
    // through SetupSystem::Exit: ExitDone when it installed or the user cancelled,
    // ExitFailed after a message that says which step failed and why. Called on the
    // program's only thread.
    void Run();

private:
    bool AskOk(const std::string& question);
    void Refuse(const std::string& reason);
    bool FormSourcePath(std::string& source);
    bool CopyLibrary(const std::string& source);
    bool Register();
    void Finish(std::uint32_t code);

    SetupSystem& system;
    InstallPlan plan;
};

}  // namespace corvane
