// The registry kept in one text file, replaced atomically under a file lock.
#include "posix/RegistryStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/winerror.h"

namespace {

LONG ErrorFromErrno(int error)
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
    default:
        return ERROR_WRITE_FAULT;
    }
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

std::string DirectoryOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p for the folder that holds the store.
LONG MakeDirectories(const std::string& directory)
{
    std::size_t position = 0;
    while (position != std::string::npos) {
        position = directory.find('/', position + 1);
        std::string part = directory.substr(0, position);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

// Reads the whole file; a missing file reads as empty.
LONG ReadFile(const std::string& path, std::string& text)
{
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ERROR_SUCCESS;
        return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    }
    FileDescriptor file(fd);
    char buffer[16384];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return ERROR_READ_FAULT;
        if (count == 0) return ERROR_SUCCESS;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// Removes the temporary files of writers that died before renaming theirs. Only a
// writer holding the store's lock makes temporary files, so while the caller holds
// it every one of them is left over.
void RemoveLeftovers(const std::string& path)
{
    const std::string directory = DirectoryOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) return;
    while (struct dirent* entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

LONG WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return ErrorFromErrno(errno);
        done += static_cast<std::size_t>(count);
    }
    return ERROR_SUCCESS;
}

// An exclusive flock on "<store>.lock", held until destruction. The store file
// itself cannot carry the lock because every save replaces it.
class FileLock {
public:
    explicit FileLock(const std::string& storePath)
        : file(Open(storePath + ".lock"))
    {
        if (file.Get() < 0) {
            result = ErrorFromErrno(errno);
            return;
        }
        while (::flock(file.Get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                result = ErrorFromErrno(errno);
                return;
            }
        }
        result = ERROR_SUCCESS;
    }
    ~FileLock()
    {
        if (result == ERROR_SUCCESS) ::flock(file.Get(), LOCK_UN);
    }
    LONG Result() const { return result; }

private:
    static int Open(const std::string& lockPath)
    {
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EACCES) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        return fd;
    }

    FileDescriptor file;
    LONG result = ERROR_WRITE_FAULT;
};

} // namespace

RegistryStore::RegistryStore(std::string path) : path(std::move(path)) {}

std::string RegistryStore::DefaultPath()
{
    const char* configured = std::getenv("CORVANE_REGISTRY");
    if (configured != nullptr && *configured != 0) return configured;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config == '/') return std::string(config) + "/corvane/registry";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == 0) {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
            return std::string(found->pw_dir) + "/.config/corvane/registry";
        return "/tmp/corvane-registry-" + std::to_string(::getuid());
    }
    return std::string(home) + "/.config/corvane/registry";
}

RegistryStore& RegistryStore::Current()
{
    // Never destroyed: registry calls made from other libraries' static destructors must
    // still find their store.
    static std::mutex storesMutex;
    static auto* stores = new std::map<std::string, std::unique_ptr<RegistryStore>>();
    std::string current = DefaultPath();
    std::lock_guard<std::mutex> guard(storesMutex);
    auto& slot = (*stores)[current];
    if (!slot) slot = std::make_unique<RegistryStore>(current);
    return *slot;
}

LONG RegistryStore::Load()
{
    std::string text;
    LONG result = ReadFile(path, text);
    if (result != ERROR_SUCCESS) return result;
    if (cacheValid && text == cachedText) return ERROR_SUCCESS;
    cacheValid = false;
    if (!RegistryTree::ParseText(text, tree)) return ERROR_BADDB;
    cachedText = std::move(text);
    cacheValid = true;
    return ERROR_SUCCESS;
}

LONG RegistryStore::Save()
{
    std::string text = tree.ToText();
    RemoveLeftovers(path);
    std::string pattern = path + ".tmp-XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    LONG result;
    {
        FileDescriptor file(fd);
        struct stat old;
        if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
        result = WriteAll(fd, text);
        if (result == ERROR_SUCCESS && ::fsync(fd) != 0) result = ErrorFromErrno(errno);
    }
    if (result == ERROR_SUCCESS && ::rename(pattern.c_str(), path.c_str()) != 0) result = ErrorFromErrno(errno);
    if (result != ERROR_SUCCESS) {
        ::unlink(pattern.c_str());
        return result;
    }
    // Make the rename itself durable.
    int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    cachedText = std::move(text);
    return ERROR_SUCCESS;
}

LONG RegistryStore::Read(const std::function<LONG(const RegistryTree&)>& reader)
{
    std::lock_guard<std::mutex> guard(mutex);
    LONG result = Load();
    if (result != ERROR_SUCCESS) return result;
    return reader(tree);
}

LONG RegistryStore::Update(const std::function<LONG(RegistryTree&, bool& changed)>& writer)
{
    std::lock_guard<std::mutex> guard(mutex);
    LONG result = MakeDirectories(DirectoryOf(path));
    if (result != ERROR_SUCCESS) return result;
    FileLock lock(path);
    if (lock.Result() != ERROR_SUCCESS) return lock.Result();
    result = Load();
    if (result != ERROR_SUCCESS) return result;

    // A store file without any write permission is read-only, also for root.
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) == 0) return ERROR_ACCESS_DENIED;

    // Until the change is saved the tree may differ from the file; should the writer
    // fail (or throw) half way, the next load parses the file again.
    cacheValid = false;
    bool changed = false;
    result = writer(tree, changed);
    if (result == ERROR_SUCCESS && changed) result = Save();
    if (result == ERROR_SUCCESS) cacheValid = true;
    return result;
}
