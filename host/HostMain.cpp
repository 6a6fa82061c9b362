// corvane-host: renders audio files through the Corvane plug-in from the command line.
#include "host/RunHost.h"

#include "platform/com.h"
#include "platform/program.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args = ProgramArguments(argc, argv);
    // One thread creates, connects and streams, so the multithreaded model suits it.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(initialised)) {
        std::fprintf(stderr, "corvane-host: COM could not be initialised\n");
        return 1;
    }
    const int code = corvane::RunHost("corvane-host", args, stdout, stderr);
    CoUninitialize();
    return code;
}
