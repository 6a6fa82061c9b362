// A file written under a temporary name in its final folder and renamed into place only
// when the writer commits it, so that a failure or an interruption never leaves a
// truncated file behind and never touches the file it replaces.
//
// A final path that is a symbolic link is written through: the link's target is
// replaced and the link stays, as cp does. A replaced file keeps its permissions.
#pragma once

#include <string>

class PendingFile {
public:
    explicit PendingFile(const std::string& finalPath);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Where to write: a hidden name next to the file the final path names. Messages name
    // FinalPath, the path the user gave, never this one.
    const std::string& TempPath() const { return tempPath; }
    const std::string& FinalPath() const { return finalPath; }
    // Renames the temporary file over the final file; false with a message in error, the
    // temporary file removed and the final file as it was.
    // When it replaces an existing file it first gives the new one the old one's
    // permissions and flushes it to disk, so that a crash cannot lose both; a new file
    // is not flushed (a crash loses nothing the user had).
    bool Commit(std::string& error);

private:
    std::string finalPath;
    std::string targetPath;  // finalPath with its symbolic links followed
    std::string tempPath;
    int interruptTicket = -1;
    bool committed = false;
};

// Writes bytes to path through a PendingFile; false with a message in error.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error);
// Reads at most limit bytes of path; false with a message in error when it cannot be
// read or is larger.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);
