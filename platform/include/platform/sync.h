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

// A critical section that lives exactly as long as its owner: initialised when
// constructed, deleted when destroyed. For objects that must exist before the
// members they hand the lock to (declare it first).
class OwnedCriticalSection {
public:
    OwnedCriticalSection() { InitializeCriticalSection(&section); }
    ~OwnedCriticalSection() { DeleteCriticalSection(&section); }
    OwnedCriticalSection(const OwnedCriticalSection&) = delete;
    OwnedCriticalSection& operator=(const OwnedCriticalSection&) = delete;

    CRITICAL_SECTION* Get() { return &section; }

private:
    CRITICAL_SECTION section;
};
