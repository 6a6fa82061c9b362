// Temporary output files renamed into place on success.
#include "host/PendingFile.h"

#include "platform/files.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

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

} // namespace

PendingFile::PendingFile(const std::string& finalPath) : finalPath(finalPath)
{
    const std::filesystem::path target = FollowLinks(FilePath(finalPath));
    targetPath = PathText(target);
    const std::string name = "." + PathText(target.filename()) + ".part-" + UniqueSuffix();
    tempPath = PathText(target.parent_path() / FilePath(name));
    interruptTicket = RemoveOnInterrupt(tempPath);
}

PendingFile::~PendingFile()
{
    if (!committed) RemoveFile(tempPath);
    ForgetOnInterrupt(interruptTicket);
}

bool PendingFile::Commit(std::string& error)
{
    std::error_code missing;
    const std::filesystem::file_status existing = std::filesystem::status(FilePath(targetPath), missing);
    if (!missing && std::filesystem::is_regular_file(existing)) {
        std::error_code ignored;  // a file system without permissions keeps its own
        std::filesystem::permissions(FilePath(tempPath), existing.permissions(),
                                     std::filesystem::perm_options::replace, ignored);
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
