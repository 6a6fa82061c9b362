// Locks and interlocked counts: critical sections and InterlockedIncrement /
// InterlockedDecrement with the Win32 names, plus a scoped guard for the product.
#pragma once

#include "platform/com.h"

#ifndef _WIN32
#include "posix/sync.h"
#endif

// Holds a critical section for the lifetime of the guard.
class CritSecLock {
public:
    explicit CritSecLock(CRITICAL_SECTION* section) : section(section) { EnterCriticalSection(section); }
    ~CritSecLock() { LeaveCriticalSection(section); }
    CritSecLock(const CritSecLock&) = delete;
    CritSecLock& operator=(const CritSecLock&) = delete;

private:
    CRITICAL_SECTION* section;
};
