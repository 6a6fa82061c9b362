// BrivoSetup natively: installs the Brivo library from the current directory
// into the install folder, registers it in the registry store with the
// registration stand-in, and asks its questions on the terminal.
#include "setup/Installer.h"
#include "setup/posix/PosixSetupSystem.h"
#include "setup/posix/SetupOptions.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#ifndef BRIVO_LIBRARY_FILE_NAME
#define BRIVO_LIBRARY_FILE_NAME "libBrivo.so"
#endif

namespace {

// The folder this program was started from, where the registration stand-in is shipped.
std::string ProgramFolder()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return ".";
    const std::string program(path.data(), static_cast<std::size_t>(length));
    const std::string::size_type slash = program.rfind('/');
    return slash == 0 ? "/" : program.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv)
{
    const corvane::SetupOptions options = corvane::SetupOptions::Parse(
        argc, argv, [](const char* name) { return std::getenv(name); }, ProgramFolder());
    if (!options.error.empty()) {
        std::cerr << "BrivoSetup: " << options.error << "\n" << corvane::SetupOptions::Usage();
        return 2;
    }
    if (options.showHelp) {
        std::cout << corvane::SetupOptions::Usage();
        return 0;
    }
    corvane::PosixSetupSystem system(options.assumeYes, isatty(STDIN_FILENO) == 1, std::cin, std::cout, std::cerr);
    corvane::Installer installer(system, corvane::InstallPlan::ForFolder(options.installFolder, BRIVO_LIBRARY_FILE_NAME,
                                                                         options.registrationTool));
    installer.Run();  // ends the process: 0 when done or cancelled, 1 when a step failed
    return 0;
}
