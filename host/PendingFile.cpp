// Temporary output files renamed into place on success.
#include "host/PendingFile.h"

#include "host/FileErrorWords.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace corvane {

namespace {

// The longest file name the usual file systems take, in bytes.
constexpr std::size_t longestName = 255;

// Unique within the process and, through the clock and a random number, across processes
// writing the same folder.
std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char text[64];
    std::snprintf(text, sizeof text, "%llx-%x-%u", static_cast<unsigned long long>(ticks),
                  static_cast<unsigned>(std::random_device()()), counter++);
    return text;
}

// A hidden name for the temporary file of a file named name: ".<name>.part-<suffix>",
// with as much of name as keeps it within the name limit, cut between characters.
std::string HiddenName(const std::string& name)
{
    const std::string tail = ".part-" + UniqueSuffix();
    std::string stem = name;
    const std::size_t room = longestName - 1 - tail.size();
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;  // a UTF-8 continuation
        stem.resize(cut);
    }
    return "." + stem + tail;
}

// The file a path names: symbolic links followed, relative ones from their own folder; a
// link to a file that does not exist yet names that file. Stops after 40 links in a row,
// as the system does (a loop is refused before this is asked).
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

// What the system finds at path, links followed; false with a message in error for a
// loop of links (or a chain too long to follow). A missing file is no error.
bool StatusOf(const std::string& path, std::filesystem::file_status& status, std::string& error)
{
    std::error_code failed;
    status = std::filesystem::status(FilePath(path), failed);
    if (failed == std::errc::too_many_symbolic_link_levels) {
        error = path + ": the symbolic links go round in a loop (or are too many to follow); it is left as it is";
        return false;
    }
    if (failed) status = std::filesystem::file_status(std::filesystem::file_type::not_found);
    return true;
}

bool IsDeviceOrPipeStatus(const std::filesystem::file_status& status)
{
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

}  // namespace

PendingFile::PendingFile(const std::string& finalPath) : finalPath(finalPath) {}

PendingFile::~PendingFile() { DiscardOutputFile(file); }

bool PendingFile::Open(std::string& error)
{
    std::filesystem::file_status status;
    if (!IsStandardOutput(finalPath) && !StatusOf(finalPath, status, error)) return false;
    intoExisting = IsStandardOutput(finalPath) || IsDeviceOrPipeStatus(status);
    std::filesystem::path folder;
    std::string name;
    if (intoExisting) {
        // A device's folder (/dev) is no place for a temporary file, nor one the user may
        // write. The device is opened by the name given, which the system resolves: a
        // link such as /dev/stdout may lead to a pipe that has no name to follow by hand.
        std::error_code noTemporaryFolder;
        folder = std::filesystem::temp_directory_path(noTemporaryFolder);
        name = IsStandardOutput(finalPath) ? "stdout" : PathText(FilePath(finalPath).filename());
    } else {
        const std::filesystem::path target = FollowLinks(FilePath(finalPath));
        targetPath = PathText(target);
        folder = target.parent_path();
        name = PathText(target.filename());
    }
    std::string why;
    if (!CreateOutputFile(PathText(folder), HiddenName(name), file, why)) {
        error = finalPath + ": cannot create the output file (" + why + ")";
        return false;
    }
    return true;
}

bool PendingFile::IsDeviceOrPipe(const std::string& path)
{
    if (IsStandardOutput(path)) return true;
    std::filesystem::file_status status;
    std::string loop;
    return StatusOf(path, status, loop) && IsDeviceOrPipeStatus(status);
}

bool PendingFile::CheckWritable(const std::string& finalPath, std::string& error)
{
    if (IsStandardOutput(finalPath)) return true;
    std::filesystem::file_status loopCheck;
    if (!StatusOf(finalPath, loopCheck, error)) return false;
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

// Writes the temporary file's bytes into standard output, the device or the pipe.
bool PendingFile::CopyIntoExisting(std::string& error)
{
    const bool standard = IsStandardOutput(finalPath);
    const std::string shown = standard ? "standard output" : finalPath;
    int failure = 0;
    std::FILE* to = nullptr;
    if (std::fflush(file.stream) != 0 || std::fseek(file.stream, 0, SEEK_SET) != 0) {
        failure = errno;
    } else {
        to = standard ? stdout : OpenStdioFile(finalPath, "wb");  // truncation means nothing to a device
        if (to == nullptr) failure = errno;
    }
    if (to != nullptr) {
        if (standard) UseBinaryMode(to);
        std::vector<char> chunk(65536);
        for (std::size_t got; failure == 0 && (got = std::fread(chunk.data(), 1, chunk.size(), file.stream)) > 0;)
            if (std::fwrite(chunk.data(), 1, got, to) != got) failure = errno;
        if (failure == 0 && std::ferror(file.stream)) failure = errno;
        if (std::fflush(to) != 0 && failure == 0) failure = errno;
        if (!standard && std::fclose(to) != 0 && failure == 0) failure = errno;
    }
    if (failure == 0 && (to == nullptr || std::ferror(file.stream))) failure = EIO;
    if (failure == 0) return true;
    error = shown + ": cannot write the output into it: " + FileErrorWords(failure);
    return false;
}

bool PendingFile::Commit(std::string& error)
{
    if (file.stream == nullptr) {
        error = finalPath + ": the output file was not made";
        return false;
    }
    if (intoExisting) {
        const bool written = CopyIntoExisting(error);
        DiscardOutputFile(file);
        committed = written;
        return written;
    }
    std::error_code missing;
    const std::filesystem::file_status existing = std::filesystem::status(FilePath(targetPath), missing);
    const bool replacing = !missing && std::filesystem::is_regular_file(existing);
    const std::filesystem::perms kept = existing.permissions();
    std::string why;
    if (!PlaceOutputFile(file, targetPath, replacing ? &kept : nullptr, replacing, why)) {
        // Nothing of the run is kept: the file being replaced stays as it was.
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
    if (!pending.Open(error)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), pending.Stream()) != bytes.size() ||
        std::fflush(pending.Stream()) != 0) {
        error = path + ": cannot write the file: " + FileErrorWords(errno);
        return false;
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
