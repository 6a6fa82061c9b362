// Files natively: names as they are, fsync, and signal handlers that unlink the files being
// written.
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files to remove, kept where a signal handler can read them: fixed buffers whose
// state is published with atomics (lock-free, so safe in a handler).
enum SlotState { slotFree, slotFilling, slotArmed };
struct Slot {
    std::atomic<int> state{slotFree};
    char path[4096];
};
constexpr int slotCount = 16;
Slot slots[slotCount];

const int interruptions[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: unlink, signal and raise only.
void OnInterruption(int signalNumber)
{
    const int savedErrno = errno;
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == slotArmed) ::unlink(slot.path);
    // Then end the way the signal ends a program without a handler, so that the shell
    // or parent sees which signal it was. The signal is blocked until this returns.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    errno = savedErrno;
}

void InstallHandlers()
{
    for (int signalNumber : interruptions) {
        struct sigaction current;
        // Ignored (nohup, a background job) or handled by someone else: leave it so.
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnInterruption;
        sigemptyset(&action.sa_mask);
        for (int other : interruptions) sigaddset(&action.sa_mask, other);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

std::filesystem::path FilePath(const std::string& path) { return std::filesystem::path(path); }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenStdioFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RenameFile(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

bool CreateOutputFile(const std::string& folder, const std::string& hiddenName, OutputFile& file, std::string& error)
{
    file = OutputFile();
    const std::string named = (folder.empty() ? std::string(".") : folder) + "/" + hiddenName;
    // An unnamed file is named on its way into place through /proc (see NameOutputFile):
    // without /proc it is made with a name from the start.
    const bool canName = ::access("/proc/self/fd", F_OK) == 0;
    int fd = canName ? ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (!canName) errno = EOPNOTSUPP;
    if (fd >= 0) {
        file.spareName = named;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // A file system without unnamed files: a new name, never a link or a file already there.
        fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        file.name = named;
        file.interruptTicket = RemoveOnInterrupt(named);
    } else {
        error = std::strerror(errno);
        return false;
    }
    file.stream = ::fdopen(fd, "w+b");
    if (file.stream == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
        DiscardOutputFile(file);
        return false;
    }
    return true;
}

namespace {

// Gives an unnamed output file its spare name: through /proc, which any user may do, or
// through the descriptor itself, which needs a privilege on older kernels.
bool NameOutputFile(OutputFile& file, std::string& error)
{
    const int fd = ::fileno(file.stream);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.spareName.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        ::linkat(fd, "", AT_FDCWD, file.spareName.c_str(), AT_EMPTY_PATH) != 0) {
        error = std::strerror(errno);
        return false;
    }
    file.name = file.spareName;
    file.interruptTicket = RemoveOnInterrupt(file.name);
    return true;
}

}  // namespace

bool PlaceOutputFile(OutputFile& file, const std::string& path, const std::filesystem::perms* keep, bool flush,
                     std::string& error)
{
    bool placed = std::fflush(file.stream) == 0;
    if (!placed) error = std::strerror(errno);
    const int fd = ::fileno(file.stream);
    if (placed) {
        mode_t mode = 0;
        if (keep != nullptr) {
            mode = static_cast<mode_t>(*keep) & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);  // a file system without permissions keeps its own
    }
    if (placed && flush && ::fsync(fd) != 0) {
        placed = false;
        error = std::strerror(errno);
    }
    if (placed && file.name.empty()) placed = NameOutputFile(file, error);
    if (placed) {
        // No longer removed on an interruption from here on: once renamed, the name is
        // the user's output. An interruption just before the rename leaves the name.
        ForgetOnInterrupt(file.interruptTicket);
        file.interruptTicket = -1;
        placed = ::rename(file.name.c_str(), path.c_str()) == 0;
        if (!placed) error = std::strerror(errno);
        else file.name.clear();
    }
    DiscardOutputFile(file);
    return placed;
}

void DiscardOutputFile(OutputFile& file)
{
    if (file.stream != nullptr) std::fclose(file.stream);
    if (!file.name.empty()) ::unlink(file.name.c_str());
    ForgetOnInterrupt(file.interruptTicket);
    file = OutputFile();
}

void UseBinaryMode(std::FILE*) {}

bool IsSameFile(std::FILE* stream, const std::string& path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(::fileno(stream), &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool FlushFileToDisk(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    if (!flushed) error = std::strerror(errno);
    ::close(fd);
    return flushed;
}

int RemoveOnInterrupt(const std::string& path)
{
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    if (path.size() >= sizeof slots[0].path) return -1;
    for (int ticket = 0; ticket < slotCount; ++ticket) {
        int expected = slotFree;
        if (!slots[ticket].state.compare_exchange_strong(expected, slotFilling)) continue;
        std::memcpy(slots[ticket].path, path.c_str(), path.size() + 1);
        slots[ticket].state.store(slotArmed, std::memory_order_release);
        return ticket;
    }
    return -1;
}

void ForgetOnInterrupt(int ticket)
{
    if (ticket >= 0 && ticket < slotCount) slots[ticket].state.store(slotFree, std::memory_order_release);
}

bool InterruptRequested() { return false; }
