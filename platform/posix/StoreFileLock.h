// An flock on "<store>.lock", held until destruction: exclusive for writers, shared for
// readers. The store file itself cannot carry the lock because every save replaces it.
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

    // Why the lock file was refused, naming it; empty when it was not.
    const std::string& Problem() const { return problem; }

private:
    int fd = -1;
    LONG result;
    std::string problem;
};
