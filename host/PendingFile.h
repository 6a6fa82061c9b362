// A file written under a temporary name in its final folder and renamed into place only
// when the writer commits it, so that a failure never leaves a truncated file behind.
#pragma once

#include <string>

class PendingFile {
public:
    explicit PendingFile(const std::string& finalPath);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Where to write: a hidden name next to the final path.
    const std::string& TempPath() const { return tempPath; }
    const std::string& FinalPath() const { return finalPath; }
    // Renames the temporary file over the final path; false with a message in error.
    bool Commit(std::string& error);

private:
    std::string finalPath;
    std::string tempPath;
    bool committed = false;
};

// Writes bytes to path through a PendingFile; false with a message in error.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error);
// Reads at most limit bytes of path; false with a message in error when it cannot be
// read or is larger.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);
