// The installer's steps: clear the host's exclusion entry, ask, create the
// install folder, copy the library from the current directory, start the
// registration tool on the copy and report completion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "setup/InstallPlan.h"
#include "setup/SetupSystem.h"

class Installer {
public:
    // The current directory is read into this many characters, and the source
    // path (directory, name, terminator) must fit this many bytes.
    static constexpr std::uint32_t CurrentFolderChars = 1000;
    static constexpr std::size_t SourcePathBytes = 1001;

    Installer(SetupSystem& system, const InstallPlan& plan);

    // Runs the installation once, start to finish; every way out ends the
    // process through SetupSystem::Exit with code 0. Called on the program's
    // only thread.
    void Run();

private:
    bool AskOk(const std::string& question);
    void Refuse(const std::string& reason);
    bool FormSourcePath(std::string& source);
    void Finish();

    SetupSystem& system;
    InstallPlan plan;
};
