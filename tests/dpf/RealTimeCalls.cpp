// The counters: this program's own malloc, calloc, realloc, free, the aligned
// allocations and pthread_mutex_lock/trylock, which every library loaded with dlopen
// binds to (the program exports them), forwarding to the C library's. GNU/Linux only
// (the C library's own entry points are glibc's); elsewhere nothing is counted.
#include "RealTimeCalls.h"

#include <cstddef>

#if defined(__linux__) && !defined(CORVANE_NO_CALL_COUNTS)

#include <dlfcn.h>
#include <pthread.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

thread_local bool counting = false;
thread_local std::uint64_t calls = 0;

void Count()
{
    if (counting) ++calls;
}

using LockFunction = int (*)(pthread_mutex_t*);

// The C library's lock functions, looked up once before any test counts.
LockFunction NextLock(const char* name) { return reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name)); }
const LockFunction realLock = NextLock("pthread_mutex_lock");
const LockFunction realTryLock = NextLock("pthread_mutex_trylock");

}  // namespace

extern "C" {

void* malloc(std::size_t size)
{
    Count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    Count();
    return __libc_realloc(block, size);
}

void free(void* block)
{
    if (block != nullptr) Count();
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    Count();
    *block = __libc_memalign(alignment, size);
    return *block != nullptr ? 0 : 12;  // ENOMEM
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    Count();
    return (realLock != nullptr ? realLock : NextLock("pthread_mutex_lock"))(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    Count();
    return (realTryLock != nullptr ? realTryLock : NextLock("pthread_mutex_trylock"))(mutex);
}

}  // extern "C"

namespace corvane {

bool RealTimeCalls::Installed() { return true; }

void RealTimeCalls::Start()
{
    calls = 0;
    counting = true;
}

std::uint64_t RealTimeCalls::Stop()
{
    counting = false;
    return calls;
}

}  // namespace corvane

#else

namespace corvane {

bool RealTimeCalls::Installed() { return false; }
void RealTimeCalls::Start() {}
std::uint64_t RealTimeCalls::Stop() { return 0; }

}  // namespace corvane

#endif
