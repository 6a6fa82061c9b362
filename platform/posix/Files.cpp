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

} // namespace

std::filesystem::path FilePath(const std::string& path) { return std::filesystem::path(path); }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenStdioFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RenameFile(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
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
