// The registry kept in one text file: every change is made under a file lock on
// the latest contents and saved by writing a temporary file and renaming it over
// the old one, so readers in any process see either the old or the new registry,
// never a half-written one. A store path that is a symbolic link names its target.
// The store names the libraries a process loads, so a store that another user could
// plant or change is refused (see StorePath), and the folders made for it are the
// user's alone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "posix/RegistryTree.h"

class StoreFileLock;

class RegistryStore {
public:
    explicit RegistryStore(std::string path);
    ~RegistryStore();

    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::string& Path() const { return path; }

    // The file the registry functions use: the CORVANE_REGISTRY environment setting when
    // it is set, otherwise corvane/registry in $XDG_CONFIG_HOME or in ~/.config, the home
    // folder being $HOME or, when that is not set, the user database's. Empty when there
    // is no home folder either: a store at a shared, predictable place could be planted
    // by another user, so a store of that path refuses every call.
    static std::string DefaultPath();

    // The store of DefaultPath() as it is now; one object per path, kept for the life of
    // the process. Any thread.
    static RegistryStore& Current();

    // Runs reader on the file's current contents and returns its result, or the error that
    // kept the file from loading (ERROR_BADDB for a file that is not a well-formed registry).
    // Any thread.
    LONG Read(const std::function<LONG(const RegistryTree&)>& reader);

    // Runs writer on the latest contents while holding the store's file lock; when writer
    // returns ERROR_SUCCESS having set changed, the file is replaced with the new contents.
    // Returns writer's result or the error of loading or saving. Any thread; writers in all
    // processes are serialised, so none loses another's change.
    LONG Update(const std::function<LONG(RegistryTree&, bool& changed)>& writer);

    // Holds the store's file lock from Hold until the matching Release, so that a series of
    // reads and changes made by this process (one whole registration) is seen by other
    // processes all at once and cannot be interleaved with theirs. Calls nest; any thread
    // of this process may use the store meanwhile. Hold returns ERROR_SUCCESS or the error
    // that kept the lock; only a successful Hold is to be released.
    LONG Hold();
    void Release();

    // Why the last call was refused, in words naming the store and the entry that is not
    // safe to use (or saying that there is no store path); empty when the last call was
    // not refused. Any thread.
    std::string Refusal();

private:
    // Resolves and checks the store's path (making its folders first when asked) into
    // file, the store file to open; records the refusal of an unsafe one.
    LONG Locate(bool makeFolders, std::string& file);
    void Refuse(const std::string& why);
    LONG Load(const std::string& file);
    LONG Save(const std::string& target);

    std::mutex mutex;  // guards the cache and refusal below and orders this process's writers
    std::string path;
    std::string refusal;
    bool cacheValid = false;
    std::string cachedText;  // the file bytes that tree was parsed from
    RegistryTree tree;
    int holdCount = 0;                        // nesting of Hold calls
    std::unique_ptr<StoreFileLock> heldLock;  // the lock they hold
};
