// The registry store's file lock.
#include "posix/StoreFileLock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/file.h>
#include <unistd.h>

#include "posix/StorePath.h"
#include "posix/winerror.h"

namespace {

std::atomic<bool> tellWaits{true};

constexpr double defaultWait = 30.0;
// Settings above this are cut down to it, which keeps the conversion of the wait into a
// steady_clock duration well within range.
constexpr double longestSetting = 1.0e7;  // about four months: a wait that is not meant to end

// Tries once: true when the lock is held, false with errno set otherwise.
bool TryLock(int fd, int operation)
{
    for (;;) {
        // With LOCK_NB, flock fails with EWOULDBLOCK instead of blocking, and a call interrupted
        // by a signal (EINTR) is simply retried.
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

std::string SecondsText(double seconds)
{
    char text[32];
    // With %g, whole seconds stay short: 30 gives "30 s" and 2.5 gives "2.5 s".
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

void StoreFileLock::TellWaits(bool tell) { tellWaits = tell; }

double StoreFileLock::LongestWait()
{
    const char* setting = std::getenv("CORVANE_REGISTRY_WAIT");
    if (setting == nullptr || *setting == '\0') return defaultWait;
    char* end = nullptr;
    const double seconds = std::strtod(setting, &end);
    // The whole setting must be the number. "10s" stops at 's', and "-1" and "inf" are refused,
    // each of them giving 30. "1e9" is cut to 1e7, and "0" means one more try after the first.
    if (*end != '\0' || !std::isfinite(seconds) || seconds < 0) return defaultWait;
    return std::min(seconds, longestSetting);
}

StoreFileLock::StoreFileLock(const std::string& storeFile, Mode mode) : result(ERROR_WRITE_FAULT)
{
    fd = StorePath::Open(storeFile + ".lock", StorePath::LockFile, result, problem);
    if (fd < 0) return;
    // On failure, Wait has already set result, and that value is kept. If Open fails, the result
    // and problem it set stay as they are.
    result = Wait(storeFile, mode == Exclusive ? LOCK_EX : LOCK_SH) ? ERROR_SUCCESS : result;
}

// Polls rather than blocks, so that the wait can end; a lock held for a moment (another
// program's save) costs at most the first short pause.
bool StoreFileLock::Wait(const std::string& storeFile, int operation)
{
    if (TryLock(fd, operation)) return true;
    // Any error other than EWOULDBLOCK means flock itself failed, not that the lock is held, so no
    // wait is begun.
    if (errno != EWOULDBLOCK) {
        result = ERROR_WRITE_FAULT;
        return false;
    }
    const double longest = LongestWait();
    if (tellWaits)
        std::fprintf(stderr,
                     "%s: waiting for the registry file %s: another program holds its lock (giving up after %s)\n",
                     program_invocation_short_name, storeFile.c_str(), SecondsText(longest).c_str());
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(longest));
    // The pause doubles up to a 100 ms ceiling (5, 10, 20, 40, 80, 100, 100 ms and so on) and is
    // shortened so that the last sleep ends at the deadline, where one more try is made.
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
        if (TryLock(fd, operation)) return true;
        if (errno != EWOULDBLOCK) {
            result = ERROR_WRITE_FAULT;
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    result = ERROR_TIMEOUT;
    problem = "another program has held its lock " + storeFile + ".lock for " + SecondsText(longest) +
              " (a registration that does not end?); gave up waiting";
    return false;
}

StoreFileLock::~StoreFileLock()
{
    if (fd < 0) return;
    // result is ERROR_SUCCESS only when the lock was taken, so a refused or timed-out wait unlocks
    // nothing.
    if (result == ERROR_SUCCESS) ::flock(fd, LOCK_UN);
    ::close(fd);
}
