// Gives one test a registry of its own: natively a fresh, empty store file in a
// temporary folder that CORVANE_REGISTRY points at while the object lives; on
// Windows the real registry is used and the object does nothing.
#pragma once

#include <string>

namespace corvane {

class TempRegistry {
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    // The temporary folder and the store file in it (both empty on Windows).
    const std::string& Directory() const { return directory; }
    const std::string& Path() const { return path; }

private:
    std::string directory;
    std::string path;
    std::string previous;
    bool hadPrevious = false;
};

}  // namespace corvane
