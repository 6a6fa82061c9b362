// corvane-regsvr: the native registration tool. Loads in-process server libraries and
// calls their DllRegisterServer (or, with /u, DllUnregisterServer) on a thread
// that has initialised COM, the way the Windows tool does.
//
//   corvane-regsvr [/u] [/s] library...      (options may also be written -u, -s)
//   corvane-regsvr --help                    the help text, on standard output
//
// Exit codes: 0 success, 1 bad arguments, 2 COM could not be initialised, 3 a library
// did not load, 4 it lacks the entry point, 5 the entry point reported a failure, 6 the
// registry file stayed locked by another program past the longest wait.
// With /s nothing is printed; the exit code still tells the outcome.
//
// Each call holds the registry store's lock from start to end, so that other processes
// see a registration or an unregistration whole or not at all, never half of one.
#include "platform/com.h"
#include "platform/errors.h"
#include "posix/RegistryStore.h"
#include "posix/StoreFileLock.h"
#include "posix/winerror.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

const char usage[] = "Usage: corvane-regsvr [/u] [/s] library...\n"
                     "  /u  unregister the server\n"
                     "  /s  silent: print nothing\n";

// The --help text (the manual page is made from it).
const char help[] = "Usage: corvane-regsvr [/u] [/s] library...\n"
                    "Registers Corvane's plug-in library (or another in-process server) for the\n"
                    "current user: loads each library and calls its DllRegisterServer, or with /u\n"
                    "its DllUnregisterServer. A bare library name is looked for in the current\n"
                    "folder.\n"
                    "\n"
                    "Options:\n"
                    "  /u, -u    unregister the libraries\n"
                    "  /s, -s    silent: print nothing; the exit status tells the outcome\n"
                    "  --help    show this text\n"
                    "\n"
                    "The registrations are kept in the file $CORVANE_REGISTRY, else\n"
                    "$XDG_CONFIG_HOME/corvane/registry, else ~/.config/corvane/registry.\n"
                    "While another program holds that file's lock (a registration under way),\n"
                    "the tool says so and waits, at most $CORVANE_REGISTRY_WAIT seconds (30\n"
                    "unless set).\n"
                    "\n"
                    "Exit status: 0 success, 1 bad arguments, 2 COM could not be initialised,\n"
                    "3 a library did not load, 4 it lacks the entry point, 5 the entry point\n"
                    "reported a failure, 6 the registry file stayed locked by another program.\n"
                    "\n"
                    "Example:\n"
                    "  corvane-regsvr /usr/lib/corvane/libBrivo.so\n";

enum ExitCode {
    exitSuccess = 0,
    exitArguments = 1,
    exitCom = 2,
    exitLoad = 3,
    exitEntry = 4,
    exitRegistration = 5,
    exitLocked = 6
};

struct Options {
    bool unregister = false;
    bool silent = false;
    bool help = false;
    std::vector<std::string> libraries;
};

bool IsOption(const char* argument) { return argument[0] == '/' || argument[0] == '-'; }

bool ParseArguments(int argc, char** argv, Options& options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && IsOption(argument) && argument[1] != 0 && argument[2] == 0 &&
                   (argument[1] == 'u' || argument[1] == 'U')) {
            options.unregister = true;
        } else if (!optionsEnded && IsOption(argument) && argument[1] != 0 && argument[2] == 0 &&
                   (argument[1] == 's' || argument[1] == 'S')) {
            options.silent = true;
        } else if (!optionsEnded && std::strcmp(argument, "--help") == 0) {
            options.help = true;
        } else if (!optionsEnded && argument[0] == '-') {
            return false;  // an option this tool does not have
        } else {
            options.libraries.emplace_back(argument);
        }
    }
    return options.help || !options.libraries.empty();
}

// dlopen searches the library path for a bare name; like the Windows tool, look in the
// current folder instead.
std::string LoadablePath(const std::string& library)
{
    return library.find('/') == std::string::npos ? "./" + library : library;
}

int RegisterOne(const std::string& library, const Options& options)
{
    const char* entryName = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    void* handle = ::dlopen(LoadablePath(library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (!options.silent)
            std::fprintf(stderr, "The module \"%s\" failed to load.\n%s\n", library.c_str(), ::dlerror());
        return exitLoad;
    }
    auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, entryName));
    if (entry == nullptr) {
        if (!options.silent)
            std::fprintf(stderr, "The module \"%s\" was loaded but the entry-point %s was not found.\n",
                         library.c_str(), entryName);
        ::dlclose(handle);
        return exitEntry;
    }
    // A store that cannot be locked cannot be changed either (a store refused as unsafe,
    // say): the entry point is not called, so that no server reports a success it could
    // not have, and the reason is told here rather than lost in the server's own result.
    RegistryStore& store = RegistryStore::Current();
    const LONG held = store.Hold();
    if (held != ERROR_SUCCESS) {
        if (!options.silent)
            std::fprintf(stderr, "The module \"%s\" was loaded but %s was not called: %s.\n", library.c_str(),
                         entryName, ErrorText(HRESULT_FROM_WIN32(held)).c_str());
        ::dlclose(handle);
        return held == ERROR_TIMEOUT ? exitLocked : exitRegistration;
    }
    const HRESULT hr = entry();
    store.Release();
    ::dlclose(handle);
    if (FAILED(hr)) {
        if (!options.silent)
            std::fprintf(stderr, "The module \"%s\" was loaded but the call to %s failed: %s.\n", library.c_str(),
                         entryName, ErrorText(hr).c_str());
        return exitRegistration;
    }
    if (!options.silent) std::printf("%s in %s succeeded.\n", entryName, library.c_str());
    return exitSuccess;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fputs(usage, stderr);
        return exitArguments;
    }
    if (options.help) {
        std::fputs(help, stdout);
        return exitSuccess;
    }
    if (options.silent) StoreFileLock::TellWaits(false);
    if (FAILED(CoInitialize(nullptr))) {
        if (!options.silent) std::fprintf(stderr, "COM could not be initialised.\n");
        return exitCom;
    }
    int result = exitSuccess;
    for (const std::string& library : options.libraries) {
        int one = RegisterOne(library, options);
        if (result == exitSuccess) result = one;
    }
    CoUninitialize();
    return result;
}
