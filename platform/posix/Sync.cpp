// Native critical sections as recursive pthread mutexes; interlocked counts as
// sequentially consistent atomic operations.
#include "platform/sync.h"

extern "C" void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so the owning thread can enter again without deadlocking; the section is released
    // only after as many LeaveCriticalSection calls as EnterCriticalSection calls.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

extern "C" void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

extern "C" void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }

extern "C" void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }

// Returns the value after adding, so 4 becomes 5 and 5 is returned; InterlockedDecrement likewise
// returns the value after subtracting.
extern "C" LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

extern "C" LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

extern "C" LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    // Returns the value target held before it was replaced.
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

extern "C" LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    // On a mismatch the builtin stores the current value into comparand, and on a match comparand
    // already equals it, so the old value comes back either way: target 8 with comparand 7 stays 8
    // and returns 8.
    return comparand;
}
