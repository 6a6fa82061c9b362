// BrivoSetup for Windows: installs Brivo.dll from the current directory into
// "C:\Halvex Audio" and registers it. It takes no command-line options.
#include "setup/Installer.h"
#include "setup/win32/Win32SetupSystem.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    corvane::Win32SetupSystem system;
    corvane::Installer installer(system, corvane::InstallPlan::ForWindows(system.SystemFolder()));
    installer.Run();  // ends the process: 0 when done or cancelled, 1 when a step failed
    return 0;
}
