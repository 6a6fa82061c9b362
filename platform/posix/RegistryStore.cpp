// The registry kept in one text file, replaced atomically under a file lock.
#include "posix/RegistryStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/StoreFileLock.h"
#include "posix/StorePath.h"
#include "posix/winerror.h"

namespace {

// Writing the store: a failure that is not one of the common ones is a write fault.
LONG ErrorFromErrno(int error) { return StorePath::ErrorOf(error, ERROR_WRITE_FAULT); }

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

// Reads the whole store file, opened and checked by StorePath; a missing file reads as empty.
LONG ReadStore(const std::string& file, std::string& text, std::string& problem)
{
    text.clear();
    LONG error = ERROR_SUCCESS;
    const int fd = StorePath::Open(file, StorePath::StoreFile, error, problem);
    if (fd < 0) return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    FileDescriptor descriptor(fd);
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
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        // In a folder shared with other users, a file of that name may be someone else's.
        struct stat status;
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_uid == ::geteuid())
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

// The user's home folder: $HOME, or the user database's when HOME is not set; empty
// when there is neither.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != 0) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    for (;;) {
        struct passwd entry;
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr) return "";
        return found->pw_dir;
    }
}

}  // namespace

RegistryStore::RegistryStore(std::string path) : path(std::move(path)) {}

RegistryStore::~RegistryStore() = default;

std::string RegistryStore::DefaultPath()
{
    const char* configured = std::getenv("CORVANE_REGISTRY");
    if (configured != nullptr && *configured != 0) return configured;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config == '/') return std::string(config) + "/corvane/registry";
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    return home + "/.config/corvane/registry";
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

std::string RegistryStore::Refusal()
{
    std::lock_guard<std::mutex> guard(mutex);
    return refusal;
}

void RegistryStore::Refuse(const std::string& why)
{
    if (!why.empty()) refusal = "not using the registry file " + path + ": " + why;
}

LONG RegistryStore::Locate(bool makeFolders, std::string& file)
{
    refusal.clear();
    if (path.empty()) {
        refusal = "no registry file: HOME is not set and user id " + std::to_string(::getuid()) +
                  " has no home folder in the user database; set CORVANE_REGISTRY to the registry file to use";
        return ERROR_PATH_NOT_FOUND;
    }
    std::string why;
    LONG result = StorePath::Resolve(path, file, why);
    if (result == ERROR_SUCCESS && makeFolders) {
        result = StorePath::MakeFolders(file);
        // Check again what was made, and what another process may have made meanwhile.
        if (result == ERROR_SUCCESS) result = StorePath::Resolve(path, file, why);
    }
    Refuse(why);
    return result;
}

LONG RegistryStore::Load(const std::string& file)
{
    std::string text;
    std::string why;
    LONG result = ReadStore(file, text, why);
    Refuse(why);
    if (result != ERROR_SUCCESS) return result;
    if (cacheValid && text == cachedText) return ERROR_SUCCESS;
    cacheValid = false;
    if (!RegistryTree::ParseText(text, tree)) return ERROR_BADDB;
    cachedText = std::move(text);
    cacheValid = true;
    return ERROR_SUCCESS;
}
LONG RegistryStore::Save(const std::string& target)
{
    std::string text = tree.ToText();
    RemoveLeftovers(target);
    std::string pattern = target + ".tmp-XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    LONG result;
    {
        FileDescriptor file(fd);
        struct stat old;
        if (::lstat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
        result = WriteAll(fd, text);
        if (result == ERROR_SUCCESS && ::fsync(fd) != 0) result = ErrorFromErrno(errno);
    }
    if (result == ERROR_SUCCESS && ::rename(pattern.c_str(), target.c_str()) != 0) result = ErrorFromErrno(errno);
    if (result != ERROR_SUCCESS) {
        ::unlink(pattern.c_str());
        return result;
    }
    // Make the rename itself durable.
    int directory = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    std::string file;
    LONG result = Locate(false, file);
    if (result != ERROR_SUCCESS) return result;
    // A shared lock, so that the changes another process makes under its exclusive one
    // (one registration, say) are seen all together or not at all. Where no lock file
    // can be made (a folder of root's, a store not made yet), the atomic save alone
    // still gives a whole file; a lock file that is not safe to use is refused.
    std::unique_ptr<StoreFileLock> lock;
    if (heldLock == nullptr) {
        lock = std::make_unique<StoreFileLock>(file, StoreFileLock::Shared);
        if (!lock->Problem().empty()) {
            Refuse(lock->Problem());
            return lock->Result();
        }
    }
    result = Load(file);
    if (result != ERROR_SUCCESS) return result;
    return reader(tree);
}

LONG RegistryStore::Update(const std::function<LONG(RegistryTree&, bool& changed)>& writer)
{
    std::lock_guard<std::mutex> guard(mutex);
    std::string target;
    LONG result = Locate(true, target);
    if (result != ERROR_SUCCESS) return result;
    std::unique_ptr<StoreFileLock> lock;
    if (heldLock == nullptr) {
        lock = std::make_unique<StoreFileLock>(target, StoreFileLock::Exclusive);
        if (lock->Result() != ERROR_SUCCESS) {
            Refuse(lock->Problem());
            return lock->Result();
        }
    }
    result = Load(target);
    if (result != ERROR_SUCCESS) return result;

    // A store file without any write permission is read-only, also for root.
    struct stat status;
    if (::lstat(target.c_str(), &status) == 0 && (status.st_mode & 0222) == 0) return ERROR_ACCESS_DENIED;

    // Until the change is saved the tree may differ from the file; should the writer
    // fail (or throw) half way, the next load parses the file again.
    cacheValid = false;
    bool changed = false;
    result = writer(tree, changed);
    if (result == ERROR_SUCCESS && changed) result = Save(target);
    if (result == ERROR_SUCCESS) cacheValid = true;
    return result;
}

LONG RegistryStore::Hold()
{
    std::lock_guard<std::mutex> guard(mutex);
    if (holdCount == 0) {
        std::string target;
        LONG result = Locate(true, target);
        if (result != ERROR_SUCCESS) return result;
        auto lock = std::make_unique<StoreFileLock>(target, StoreFileLock::Exclusive);
        if (lock->Result() != ERROR_SUCCESS) {
            Refuse(lock->Problem());
            return lock->Result();
        }
        heldLock = std::move(lock);
    }
    ++holdCount;
    return ERROR_SUCCESS;
}

void RegistryStore::Release()
{
    std::lock_guard<std::mutex> guard(mutex);
    if (holdCount == 0) return;
    if (--holdCount == 0) heldLock.reset();
}
