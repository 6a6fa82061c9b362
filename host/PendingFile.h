// A file written under a temporary name in its final folder and renamed into place only
// when the writer commits it, so that a failure or an interruption never leaves a
// truncated file behind and never touches the file it replaces.
//
// A final path that is a symbolic link is written through: the link's target is
// replaced and the link stays, as cp does. A replaced file keeps its permissions.
// A final path that names something other than a file (a device such as /dev/null, a
// named pipe, or a link to one) is never replaced: the bytes are gathered in a
// temporary file in the system's temporary folder and written into it on commit.
#pragma once

#include <string>

namespace corvane {

class PendingFile {
public:
    explicit PendingFile(const std::string& finalPath);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Where to write: a hidden name next to the file the final path names. Messages name
    // the final path, the path the user gave, never this one.
    const std::string& TempPath() const { return tempPath; }
    // Whether path names an existing device or pipe (or a link to one), which is written
    // in place rather than replaced.
    static bool IsDeviceOrPipe(const std::string& path);
    // Whether the final path may be written, asked before any work is done: false with a
    // message in error when it names a folder, or an existing file that is write-protected
    // (no write permission bit is set, which holds for every user, the superuser too) or
    // that this user may not write, as cp refuses both.
    static bool CheckWritable(const std::string& finalPath, std::string& error);
    // Renames the temporary file over the final file (or, for a device or pipe, writes its
    // bytes into it); false with a message in error, the temporary file removed and the
    // final file as it was.
    // When it replaces an existing file it first gives the new one the old one's
    // permissions and flushes it to disk, so that a crash cannot lose both; a new file
    // is not flushed (a crash loses nothing the user had).
    bool Commit(std::string& error);

private:
    bool CopyIntoExisting(std::string& error);

    std::string finalPath;
    std::string targetPath;  // finalPath with its symbolic links followed
    std::string tempPath;
    bool intoExisting = false;  // the final path is a device or pipe, written in place
    int interruptTicket = -1;
    bool committed = false;
};

// Writes bytes to path through a PendingFile; false with a message in error.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error);
// Reads at most limit bytes of path; false with a message in error when it cannot be
// read or is larger.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);

}  // namespace corvane
