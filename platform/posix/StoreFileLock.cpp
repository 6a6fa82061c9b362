// The registry store's file lock.
#include "posix/StoreFileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "posix/winerror.h"

namespace {

LONG LockError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ERROR_WRITE_FAULT;
    }
}

} // namespace

StoreFileLock::StoreFileLock(const std::string& storePath, Mode mode) : result(ERROR_WRITE_FAULT)
{
    const std::string lockPath = storePath + ".lock";
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file made by another user may only be readable: flock works on that too.
    if (fd < 0 && errno == EACCES) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result = LockError(errno);
        return;
    }
    while (::flock(fd, mode == Exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            result = LockError(errno);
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
