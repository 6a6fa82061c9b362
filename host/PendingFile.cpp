// Temporary output files renamed into place on success.
#include "host/PendingFile.h"

#include "platform/files.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace corvane {

namespace {

// Unique within the process and, through the clock, across processes writing the same folder.
std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(static_cast<unsigned long long>(ticks)) + "-" + std::to_string(counter++);
}

// The file a path names: symbolic links followed, relative ones from their own folder; a
// link to a file that does not exist yet names that file. Stops after 40 links in a row,
// as the system does.
std::filesystem::path FollowLinks(std::filesystem::path path)
{
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code notALink;
        const std::filesystem::path target = std::filesystem::read_symlink(path, notALink);
        if (notALink) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace

PendingFile::PendingFile(const std::string& finalPath) : finalPath(finalPath)
{
    const std::filesystem::path target = FollowLinks(FilePath(finalPath));
    targetPath = PathText(target);
    intoExisting = IsDeviceOrPipe(targetPath);
    // A device's folder (/dev) is no place for a temporary file, nor one the user may write.
    std::error_code noTemporaryFolder;
    const std::filesystem::path folder =
        intoExisting ? std::filesystem::temp_directory_path(noTemporaryFolder) : target.parent_path();
    const std::string name = "." + PathText(target.filename()) + ".part-" + UniqueSuffix();
    tempPath = PathText(folder / FilePath(name));
    interruptTicket = RemoveOnInterrupt(tempPath);
}

PendingFile::~PendingFile()
{
    if (!committed) RemoveFile(tempPath);
    ForgetOnInterrupt(interruptTicket);
}

bool PendingFile::IsDeviceOrPipe(const std::string& path)
{
    std::error_code missing;
    const std::filesystem::file_status existing = std::filesystem::status(FilePath(path), missing);
    return !missing && std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing) &&
           !std::filesystem::is_directory(existing);
}

bool PendingFile::CheckWritable(const std::string& finalPath, std::string& error)
{
    const std::string targetPath = PathText(FollowLinks(FilePath(finalPath)));
    std::error_code missing;
    const std::filesystem::file_status existing = std::filesystem::status(FilePath(targetPath), missing);
    if (missing || !std::filesystem::exists(existing)) return true;  // a new file
    if (std::filesystem::is_directory(existing)) {
        error = finalPath + ": is a folder, not a file";
        return false;
    }
    using std::filesystem::perms;
    const perms writeBits = perms::owner_write | perms::group_write | perms::others_write;
    if ((existing.permissions() & writeBits) == perms::none) {
        error = finalPath + ": the file is write-protected; it is left as it is";
        return false;
    }
    // Opened for writing without truncating it (which changes nothing): the system's own
    // verdict for this user. A device or pipe is left alone here: opening a pipe waits
    // for its reader.
    if (std::filesystem::is_regular_file(existing)) {
        std::fstream probe(FilePath(targetPath), std::ios::in | std::ios::out | std::ios::binary);
        if (!probe.is_open()) {
            error = finalPath + ": this user may not write to the file; it is left as it is";
            return false;
        }
    }
    return true;
}

// Writes the temporary file's bytes into the device or pipe at the final path.
bool PendingFile::CopyIntoExisting(std::string& error)
{
    std::ifstream from(FilePath(tempPath), std::ios::binary);
    std::ofstream to(FilePath(targetPath), std::ios::binary);  // truncation means nothing to a device
    if (!from.is_open() || !to.is_open()) {
        error = finalPath + ": cannot write the output into it";
        return false;
    }
    char chunk[65536];
    while (from.read(chunk, sizeof chunk) || from.gcount() > 0) {
        if (!to.write(chunk, from.gcount())) break;
    }
    to.flush();
    if (from.bad() || !to) {
        error = finalPath + ": cannot write the output into it";
        return false;
    }
    return true;
}

bool PendingFile::Commit(std::string& error)
{
    if (intoExisting) {
        const bool written = CopyIntoExisting(error);
        RemoveFile(tempPath);
        if (!written) return false;
        committed = true;
        return true;
    }
    std::error_code missing;
    const std::filesystem::file_status existing = std::filesystem::status(FilePath(targetPath), missing);
    if (!missing && std::filesystem::is_regular_file(existing)) {
        std::error_code ignored;  // a file system without permissions keeps its own
        std::filesystem::permissions(FilePath(tempPath), existing.permissions(), std::filesystem::perm_options::replace,
                                     ignored);
        std::string why;
        if (!FlushFileToDisk(tempPath, why)) {
            RemoveFile(tempPath);
            error = finalPath + ": cannot write the output to disk (" + why + ")";
            return false;
        }
    }
    std::string why;
    if (!RenameFile(tempPath, targetPath, why)) {
        // Nothing of the run is kept: the file being replaced stays as it was.
        RemoveFile(tempPath);
        error = finalPath + ": cannot put the output in place (" + why + ")";
        return false;
    }
    committed = true;
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error)
{
    if (!PendingFile::CheckWritable(path, error)) return false;
    PendingFile pending(path);
    {
        std::ofstream out(FilePath(pending.TempPath()), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            error = path + ": cannot write the file";
            return false;
        }
    }
    return pending.Commit(error);
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error)
{
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) {
        error = path + ": cannot open the file";
        return false;
    }
    bytes.clear();
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) {
            error = path + ": the file is too large";
            return false;
        }
    }
    if (in.bad()) {
        error = path + ": read error";
        return false;
    }
    return true;
}

}  // namespace corvane
