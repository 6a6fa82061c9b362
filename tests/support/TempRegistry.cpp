// A registry of its own for one test (natively), restored afterwards.
#include "support/TempRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace corvane {

// Natively, creates a fresh temporary folder, names the store file inside it, saves any existing
// CORVANE_REGISTRY and points the variable at the file; on Windows nothing happens and both paths
// stay empty.
TempRegistry::TempRegistry()
{
#ifndef _WIN32
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-registry-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern ends up naming the created folder;
    // on failure it throws before the environment is touched.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    directory = pattern;
    path = directory + "/registry";
    // The old value is copied at once, because the setenv call below may invalidate the pointer
    // getenv returned.
    if (const char* old = std::getenv("CORVANE_REGISTRY")) {
        previous = old;
        hadPrevious = true;
    }
    ::setenv("CORVANE_REGISTRY", path.c_str(), 1);
#endif
}

TempRegistry::~TempRegistry()
{
#ifndef _WIN32
    // Restores the saved value, or removes the variable if there was none, so the next test sees
    // the environment it started with.
    if (hadPrevious) ::setenv("CORVANE_REGISTRY", previous.c_str(), 1);
    else ::unsetenv("CORVANE_REGISTRY");
    // The error_code overload of remove_all does not throw, which keeps the destructor from
    // throwing.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
#endif
}

}  // namespace corvane
