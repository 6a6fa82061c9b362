// An flock on "<store>.lock", held until destruction: exclusive for writers, shared for
// readers. The store file itself cannot carry the lock because every save replaces it.
//
// A lock another program holds is waited for, but not for ever: a registration whose
// server hangs would otherwise stop every other program of the user without a word. The
// wait is told in one line on standard error and given up after 30 s (the environment
// setting CORVANE_REGISTRY_WAIT, in seconds, changes that) with ERROR_TIMEOUT.
#pragma once

#include <string>

#include "posix/com.h"

class StoreFileLock {
public:
    enum Mode { Shared, Exclusive };

    // Waits for the lock on the lock file beside storeFile (created when missing), a
    // store path resolved by StorePath. A lock file that is a link, or that another user
    // owns (who could hold the lock for ever), is refused.
    StoreFileLock(const std::string& storeFile, Mode mode);
    ~StoreFileLock();
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

    // ERROR_SUCCESS once the lock is held, otherwise the Win32 error that kept it.
    LONG Result() const { return result; }

    // Why the lock file was refused or the wait given up, naming the file; empty when
    // neither happened.
    const std::string& Problem() const { return problem; }

    // Whether a wait is told on standard error (it is unless a program asked for
    // silence). Any thread.
    static void TellWaits(bool tell);

    // The longest wait, in seconds: CORVANE_REGISTRY_WAIT when it holds a number of at
    // least 0, else 30.
    static double LongestWait();

private:
    bool Wait(const std::string& storeFile, int operation);

    int fd = -1;
    LONG result;
    std::string problem;
};
