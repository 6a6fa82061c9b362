// Resolving and opening a registry store's files so that no other user can plant them.
#include "posix/StorePath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/winerror.h"

namespace {

// The kernel's own limit on symbolic links met while resolving one path.
constexpr int maxLinks = 40;

// A path that cannot be walked (a part missing, not a folder, too many links, too
// long) is a path not found; the rest as any store file call.
LONG ErrorFromErrno(int error, LONG otherwise)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    default: return StorePath::ErrorOf(error, otherwise);
    }
}

bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// "user ann (uid 1000)", or "user id 1000" for an id the user database does not know.
std::string OwnerText(uid_t owner)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return "user " + std::string(found->pw_name) + " (uid " + std::to_string(owner) + ")";
    return "user id " + std::to_string(owner);
}

std::string ModeText(mode_t mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "mode %04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string NotTrusted(const std::string& entry, uid_t owner)
{
    return entry + " is owned by " + OwnerText(owner) + ", not by you or root";
}

// Says who besides the owner may write an entry; empty when no one may.
std::string WritableByOthers(const std::string& entry, mode_t mode)
{
    if ((mode & S_IWOTH) != 0) return entry + " is writable by others (" + ModeText(mode) + ")";
    if ((mode & S_IWGRP) != 0) return entry + " is writable by its group (" + ModeText(mode) + ")";
    return "";
}

// The user name of an id, empty for one the user database does not know.
std::string UserName(uid_t user)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "";
}

// Why a folder on the way may not be trusted; empty when it may.
std::string FolderProblem(const std::string& path, const struct stat& status)
{
    const std::string entry = "the folder " + path;
    if (!TrustedOwner(status.st_uid)) return NotTrusted(entry, status.st_uid);
    if ((status.st_mode & S_ISVTX) != 0) return "";
    if ((status.st_mode & S_IWOTH) == 0 && (status.st_mode & S_IWGRP) != 0) {
        GroupEntry group;
        const bool known = StorePath::LookUpGroup(status.st_gid, group);
        if (!StorePath::OthersMayWrite(status.st_mode, UserName(status.st_uid), known ? &group : nullptr)) return "";
    }
    return WritableByOthers(entry, status.st_mode);
}

// Why an opened store or lock file may not be trusted; empty when it may.
std::string FileProblem(const std::string& path, const struct stat& status, StorePath::Kind kind)
{
    const std::string entry = (kind == StorePath::StoreFile ? "the file " : "the lock file ") + path;
    if (!S_ISREG(status.st_mode)) return entry + " is not a regular file";
    if (!TrustedOwner(status.st_uid)) return NotTrusted(entry, status.st_uid);
    if (kind == StorePath::LockFile) return "";  // what a lock file holds does not matter
    return WritableByOthers(entry, status.st_mode);
}

// Puts the parts of path on the stack of parts still to walk, its first part on top.
void PushParts(const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

std::string Pop(std::vector<std::string>& pending)
{
    std::string part = std::move(pending.back());
    pending.pop_back();
    return part;
}

}  // namespace

LONG StorePath::Resolve(const std::string& path, std::string& file, std::string& problem)
{
    problem.clear();
    std::string start = path;
    if (path.empty() || path[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (here == nullptr) return ErrorFromErrno(errno, ERROR_READ_FAULT);
        start = std::string(here) + "/" + path;
        std::free(here);
    }
    struct stat status;
    if (::lstat("/", &status) != 0) return ErrorFromErrno(errno, ERROR_READ_FAULT);
    problem = FolderProblem("/", status);
    if (!problem.empty()) return ERROR_ACCESS_DENIED;

    std::vector<std::string> pending;
    PushParts(start, pending);
    std::string current;  // the folders walked so far, without links; empty for the root
    int links = 0;
    while (!pending.empty()) {
        const std::string part = Pop(pending);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) current.erase(slash);
            continue;
        }
        const std::string next = current + "/" + part;
        if (::lstat(next.c_str(), &status) != 0) {
            if (errno != ENOENT) return ErrorFromErrno(errno, ERROR_READ_FAULT);
            // Not made yet: the rest stays as written, to be made by the user.
            file = next;
            while (!pending.empty()) {
                const std::string rest = Pop(pending);
                if (rest == "..") return ERROR_PATH_NOT_FOUND;
                if (!rest.empty() && rest != ".") file += "/" + rest;
            }
            return ERROR_SUCCESS;
        }
        if (S_ISLNK(status.st_mode)) {
            if (!TrustedOwner(status.st_uid)) {
                problem = NotTrusted("the symbolic link " + next, status.st_uid);
                return ERROR_ACCESS_DENIED;
            }
            if (++links > maxLinks) return ERROR_PATH_NOT_FOUND;
            std::vector<char> target(4096);
            const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
            if (length < 0) return ErrorFromErrno(errno, ERROR_READ_FAULT);
            if (static_cast<std::size_t>(length) == target.size()) return ERROR_PATH_NOT_FOUND;
            const std::string text(target.data(), static_cast<std::size_t>(length));
            if (!text.empty() && text[0] == '/') current.clear();
            PushParts(text, pending);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            problem = FolderProblem(next, status);
            if (!problem.empty()) return ERROR_ACCESS_DENIED;
        } else if (!pending.empty()) {
            return ERROR_PATH_NOT_FOUND;  // a file where a folder should be
        }
        current = next;
    }
    file = current.empty() ? "/" : current;
    return ERROR_SUCCESS;
}

LONG StorePath::MakeFolders(const std::string& file)
{
    const std::size_t last = file.rfind('/');
    if (last == std::string::npos) return ERROR_SUCCESS;
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos && slash <= last;
         slash = file.find('/', slash + 1)) {
        if (::mkdir(file.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    }
    return ERROR_SUCCESS;
}

int StorePath::Open(const std::string& file, Kind kind, LONG& error, std::string& problem)
{
    problem.clear();
    // Never through a link, and never waiting on a FIFO put in the file's place.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd;
    if (kind == StoreFile) {
        fd = ::open(file.c_str(), O_RDONLY | flags);
    } else {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0600);
        // A lock file made by root may only be readable: flock works on that too.
        if (fd < 0 && errno == EACCES) fd = ::open(file.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) {
        if (errno == ELOOP) {
            problem = (kind == StoreFile ? "the file " : "the lock file ") + file + " is a symbolic link";
            error = ERROR_ACCESS_DENIED;
        } else if (errno == ENOENT && kind == StoreFile) {
            error = ERROR_FILE_NOT_FOUND;
        } else {
            error = ErrorFromErrno(errno, kind == StoreFile ? ERROR_READ_FAULT : ERROR_WRITE_FAULT);
        }
        return -1;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        error = ErrorFromErrno(errno, ERROR_READ_FAULT);
        ::close(fd);
        return -1;
    }
    problem = FileProblem(file, status, kind);
    if (!problem.empty()) {
        error = ERROR_ACCESS_DENIED;
        ::close(fd);
        return -1;
    }
    error = ERROR_SUCCESS;
    return fd;
}

bool StorePath::OthersMayWrite(mode_t mode, const std::string& ownerName, const GroupEntry* group)
{
    if ((mode & S_IWOTH) != 0) return true;
    if ((mode & S_IWGRP) == 0) return false;
    if (group == nullptr || ownerName.empty() || group->name != ownerName) return true;
    // The owner must be a member, and no one else: a group without members is no one's
    // own (such groups are made for programs).
    bool ownerIsMember = false;
    for (const auto* list : {&group->members, &group->primaryMembers})
        for (const std::string& member : *list) {
            if (member != ownerName) return true;
            ownerIsMember = true;
        }
    return !ownerIsMember;
}

bool StorePath::LookUpGroup(gid_t gid, GroupEntry& group)
{
    group = GroupEntry();
    struct group entry;
    struct group* found = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    group.name = found->gr_name;
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member)
        group.members.emplace_back(*member);
    // Users whose own entry names the group are members too, without being listed in it.
    // The walk through the user database is not safe in two threads at once.
    static std::mutex walking;
    std::lock_guard<std::mutex> guard(walking);
    ::setpwent();
    struct passwd user;
    struct passwd* next = nullptr;
    std::vector<char> userBuffer(16384);
    while (::getpwent_r(&user, userBuffer.data(), userBuffer.size(), &next) == 0 && next != nullptr)
        if (next->pw_gid == gid) group.primaryMembers.emplace_back(next->pw_name);
    ::endpwent();
    return true;
}

LONG StorePath::ErrorOf(int error, LONG otherwise)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return otherwise;
    }
}
