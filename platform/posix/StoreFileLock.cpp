// The registry store's file lock.
#include "posix/StoreFileLock.h"

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

#include "posix/StorePath.h"
#include "posix/winerror.h"

StoreFileLock::StoreFileLock(const std::string& storeFile, Mode mode) : result(ERROR_WRITE_FAULT)
{
    fd = StorePath::Open(storeFile + ".lock", StorePath::LockFile, result, problem);
    if (fd < 0) return;
    while (::flock(fd, mode == Exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            result = ERROR_WRITE_FAULT;
            return;
        }
    }
    result = ERROR_SUCCESS;
}

StoreFileLock::~StoreFileLock()
{
    if (fd < 0) return;
    if (result == ERROR_SUCCESS) ::flock(fd, LOCK_UN);
    ::close(fd);
}
