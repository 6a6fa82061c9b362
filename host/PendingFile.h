// A file written as a temporary file in its final folder and put in place only when the
// writer commits it, so that a failure or an interruption never leaves a truncated file
// behind and never touches the file it replaces. The temporary file is new, this user's
// alone, and natively has no name at all until it is put in place where the file system
// allows, so that even a killed run leaves nothing behind.
//
// A final path that is a symbolic link is written through: the link's target is
// replaced and the link stays, as cp does. A replaced file keeps its permissions. A
// path that is a loop of links is refused.
// A final path that names something other than a file (a device such as /dev/null, a
// named pipe, or a link to one, /dev/stdout included) is never replaced: the bytes are
// gathered in a temporary file in the system's temporary folder and written into it on
// commit. "-" stands for standard output, which is written into in the same way.
#pragma once

#include "platform/files.h"

#include <string>

namespace corvane {

class PendingFile {
public:
    explicit PendingFile(const std::string& finalPath);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes the temporary file; false with a message naming the final path in error.
    bool Open(std::string& error);
    // The temporary file, open for writing from its start, once Open has succeeded.
    // Writers leave it open: Commit and the destructor close it.
    std::FILE* Stream() const { return file.stream; }

    // The name that stands for standard output.
    static bool IsStandardOutput(const std::string& path) { return path == "-"; }
    // Whether path names standard output ("-"), an existing device or pipe, or a link to
    // one: written into rather than replaced.
    static bool IsDeviceOrPipe(const std::string& path);
    // Whether the final path may be written, asked before any work is done: false with a
    // message in error when it names a folder, a loop of symbolic links, or an existing
    // file that is write-protected (no write permission bit is set, which holds for every
    // user, the superuser too) or that this user may not write, as cp refuses them.
    static bool CheckWritable(const std::string& finalPath, std::string& error);
    // Puts the temporary file in place of the final file (or, for standard output, a
    // device or a pipe, writes its bytes into it); false with a message in error, the
    // temporary file removed and the final file as it was.
    // When it replaces an existing file it first gives the new one the old one's
    // permissions and flushes it to disk, so that a crash cannot lose both; a new file
    // is not flushed (a crash loses nothing the user had).
    bool Commit(std::string& error);

private:
    bool CopyIntoExisting(std::string& error);

    std::string finalPath;
    std::string targetPath;     // finalPath with its symbolic links followed, for a file
    bool intoExisting = false;  // standard output, a device or pipe: written in place
    OutputFile file;
    bool committed = false;
};

// Writes bytes to path through a PendingFile; false with a message in error.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error);
// Reads at most limit bytes of path; false with a message in error when it cannot be
// read or is larger.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);

}  // namespace corvane
