// The installer's system services natively.
#include "setup/posix/PosixSetupSystem.h"

#include "platform/registry.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

// Passed to posix_spawn so that the registration tool inherits the installer's environment.
extern char** environ;

namespace corvane {

namespace {

// The low four bits of a style select its buttons: OkCancelQuestion 0x21 & 0x0F is 0x01, so it is
// asked, while OkInformation 0x40 and OkError 0x10 both give 0 and are only printed.
constexpr std::uint32_t ButtonMask = 0x0F;
constexpr std::uint32_t OkCancelButtons = 0x01;

// Lowers ASCII letters only, so answer matching does not depend on the locale.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Copies all of `from` to `to`; false on any read or write error.
bool CopyContents(int from, int to)
{
    // A 64 KiB block per read; a short write is resumed from where it stopped, and a read or write
    // interrupted by a signal (EINTR) is retried.
    char block[65536];
    for (;;) {
        const ssize_t got = read(from, block, sizeof block);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, block + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// A unique temporary file beside `destination`, as an open descriptor and its name.
int OpenTemporaryBeside(const std::string& destination, std::string& name)
{
    const std::string::size_type slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : destination.substr(0, slash);
    // mkstemp replaces the XXXXXX in place and creates the file with mode 0600, so `name` holds
    // the real path. Because the file sits in the destination's folder, it is on the same file
    // system, which link and rename need.
    name = folder + "/.BrivoSetup.XXXXXX";
    return mkstemp(&name[0]);
}

}  // namespace

PosixSetupSystem::PosixSetupSystem(bool assumeYes, bool interactive, std::istream& input, std::ostream& output,
                                   std::ostream& errors)
    : assumeYes(assumeYes), interactive(interactive), input(input), output(output), errors(errors)
{
}

// The result is ignored, so a key that is already gone does not count as an error.
void PosixSetupSystem::DeleteUserKey(const char* subKey) { RegDeleteKeyA(HKEY_CURRENT_USER, subKey); }

int PosixSetupSystem::ShowMessage(const char* text, const char* caption, std::uint32_t style, std::uint16_t)
{
    if ((style & ButtonMask) == OkCancelButtons) return Ask(text, caption);
    // Only the exact OkError style goes to the error stream; every other non-question style goes
    // to the output stream.
    std::ostream& to = style == SetupUi::OkError ? errors : output;
    to << caption << ": " << text << std::endl;
    // A message with no choice always counts as OK.
    return SetupUi::AnswerOk;
}

int PosixSetupSystem::Ask(const char* text, const char* caption)
{
    output << caption << "\n" << text << "\n";
    if (assumeYes) {
        output << "[OK/Cancel] OK (--yes)" << std::endl;
        return SetupUi::AnswerOk;
    }
    if (!interactive) {
        output << "[OK/Cancel] Cancel (no terminal; use --yes to answer OK)" << std::endl;
        return SetupUi::AnswerCancel;
    }
    for (;;) {
        output << "[OK/Cancel] " << std::flush;
        std::string line;
        // End of input, for example Ctrl-D, counts as Cancel, so the loop cannot spin once input
        // is closed.
        if (!std::getline(input, line)) {
            output << std::endl;
            return SetupUi::AnswerCancel;
        }
        const std::string answer = Lowered(line);
        if (answer == "ok" || answer == "o" || answer == "yes" || answer == "y") return SetupUi::AnswerOk;
        if (answer == "cancel" || answer == "c" || answer == "no" || answer == "n") return SetupUi::AnswerCancel;
        // Any other answer, including an empty line, asks again.
        output << "Please answer OK or Cancel.\n";
    }
}

bool PosixSetupSystem::CreateFolder(const char* path, std::string& why)
{
    const std::string folder = path;
    // Creates each parent in turn, ignoring failures. Starting the search at 1 skips the leading
    // '/': for "/home/u/.local/share/Halvex Audio" it makes "/home", "/home/u", "/home/u/.local"
    // and "/home/u/.local/share". Only the final mkdir decides the result.
    for (std::string::size_type slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0755);
    if (mkdir(folder.c_str(), 0755) == 0) return true;
    // Saved because stat may overwrite errno.
    const int failure = errno;
    struct stat existing;
    // The path exists despite the failed mkdir, usually with EEXIST; only a directory is accepted.
    if (stat(folder.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return true;
        why = "A File Of That Name Is In The Way";
        return false;
    }
    why = std::strerror(failure);
    return false;
}

std::uint32_t PosixSetupSystem::CurrentFolder(char* buffer, std::uint32_t size)
{
    if (size > 0 && getcwd(buffer, size) != nullptr) return static_cast<std::uint32_t>(std::strlen(buffer));
    // Both ERANGE (buffer too small) and size 0 fall through to report the needed length. For
    // example, a 1200-character directory with size 1000 returns 1201, which Installer refuses as
    // too long.
    if (errno != ERANGE && size > 0) return 0;
    // With a null buffer and size 0, glibc's getcwd allocates a buffer of the needed size; it is
    // used only to measure the length and is then freed.
    char* whole = getcwd(nullptr, 0);
    if (whole == nullptr) return 0;
    const std::size_t needed = std::strlen(whole) + 1;
    std::free(whole);
    return static_cast<std::uint32_t>(needed);
}

bool PosixSetupSystem::CanRead(const char* path, std::string& why)
{
    // O_CLOEXEC keeps the descriptor from leaking into the registration tool started later.
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info;
    // A directory can also be opened read-only, so only a regular file passes.
    const bool isFile = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    close(file);
    if (!isFile) why = "Not A File";
    return isFile;
}

SetupSystem::CopyOutcome PosixSetupSystem::Copy(const char* source, const char* destination, bool failIfExists,
                                                std::string& why)
{
    const int from = open(source, O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        why = std::strerror(errno);
        return CopyOutcome::Failed;
    }
    struct stat sourceInfo;
    if (fstat(from, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
        why = "Not A File";
        close(from);
        return CopyOutcome::Failed;
    }
    std::string temporary;
    const int to = OpenTemporaryBeside(destination, temporary);
    if (to < 0) {
        why = std::strerror(errno);
        close(from);
        return CopyOutcome::Failed;
    }
    // mkstemp made the file 0600; copying the source's permission bits keeps the installed library
    // readable as the source was.
    bool copied = CopyContents(from, to) && fchmod(to, sourceInfo.st_mode & 0777) == 0;
    int failure = errno;
    // close can report a delayed write error, so a copy is not trusted until the temporary file
    // closes cleanly.
    if (close(to) != 0 && copied) {
        copied = false;
        failure = errno;
    }
    close(from);
    bool exists = false;
    if (copied) {
        // link() refuses an existing destination atomically; rename() replaces it atomically.
        copied = failIfExists ? link(temporary.c_str(), destination) == 0 : rename(temporary.c_str(), destination) == 0;
        failure = errno;
        // Only EEXIST from link becomes DestinationExists, which leads Installer to the overwrite
        // question.
        exists = !copied && failIfExists && failure == EEXIST;
    }
    // After link, the temporary file is a second name for the destination, so removing it leaves
    // the destination in place. After a successful rename the temporary name no longer exists, so
    // it is removed only on failure.
    if (failIfExists || !copied) unlink(temporary.c_str());
    if (copied) return CopyOutcome::Copied;
    if (exists) return CopyOutcome::DestinationExists;
    why = std::strerror(failure);
    return CopyOutcome::Failed;
}

bool PosixSetupSystem::RunProgram(const char* file, const char* arguments, int, std::uint32_t& exitCode,
                                  std::string& why)
{
    std::string argument = arguments;
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        argument = argument.substr(1, argument.size() - 2);
    char* argv[] = {const_cast<char*>(file), &argument[0], nullptr};
    // Flushed so the installer's pending text appears before anything the child prints.
    output.flush();
    errors.flush();
    pid_t child;
    // posix_spawn returns the error number instead of setting errno. The file is used as given,
    // with no PATH search.
    const int failure = posix_spawn(&child, file, nullptr, nullptr, argv, environ);
    if (failure != 0) {
        why = std::string(std::strerror(failure)) + " (see --regsvr)";
        return false;
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0) {
        why = std::strerror(errno);
        return false;
    }
    // For example, a child killed by SIGKILL (9) gives 137.
    exitCode = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                                 : static_cast<std::uint32_t>(128 + WTERMSIG(status));
    return true;
}

void PosixSetupSystem::Exit(std::uint32_t code)
{
    // Flushed so that messages still in the stream buffers are written before the process ends.
    output.flush();
    errors.flush();
    std::exit(static_cast<int>(code));
}

}  // namespace corvane
