// An flock on "<store>.lock", held until destruction: exclusive for writers, shared for
// readers. The store file itself cannot carry the lock because every save replaces it.
#pragma once

#include <string>

#include "posix/com.h"

class StoreFileLock {
public:
    enum Mode { Shared, Exclusive };

    // Waits for the lock on the lock file beside storePath (created when missing).
    StoreFileLock(const std::string& storePath, Mode mode);
    ~StoreFileLock();
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

    // ERROR_SUCCESS once the lock is held, otherwise the Win32 error that kept it.
    LONG Result() const { return result; }

private:
    int fd = -1;
    LONG result;
};
