// Where a registry store lives, checked so that no other user can plant or change it:
// the store names the libraries a process loads, so whoever can write it runs code as
// the process's user.
//
// Trusted means owned by the user the process acts as (its effective user) or by root.
// Every folder the path passes through, from the root down, must be trusted and writable
// by no one else, unless it is sticky (as /tmp is): there no one else may remove or
// rename a trusted entry, so only the entries used in it need checking. A folder its
// group may write counts as writable by no one else when that group is its owner's
// private group: named as the owner, with the owner its only member (systems that give
// each user such a group and the umask 002 make every folder so). Every symbolic
// link followed on the way must be trusted. The store file and its lock file must be
// trusted regular files, the store also writable by no one else; they are opened
// without following a link and checked through the open descriptor, so nothing can be
// put in their place after the check.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "posix/com.h"

// A group as the user database describes it.
struct GroupEntry {
    std::string name;
    std::vector<std::string> members;         // listed in the group's entry
    std::vector<std::string> primaryMembers;  // users whose entry gives it as their group
};

class StorePath {
public:
    enum Kind { StoreFile, LockFile };

    // Resolves path (relative to the current folder) into file, a path without links or
    // "." and ".." parts, checking every folder and link on the way. A missing tail is
    // kept as written, so a store not made yet still has its file name. Returns
    // ERROR_SUCCESS; ERROR_ACCESS_DENIED with problem set to the entry and the reason
    // when one of them is untrusted; or the error of looking them up.
    static LONG Resolve(const std::string& path, std::string& file, std::string& problem);

    // Makes the missing folders of a resolved file, for the user alone (mode 0700).
    static LONG MakeFolders(const std::string& file);

    // Opens a resolved store or lock file without following a link and checks it through
    // its descriptor (see the top of this file). A lock file is made when missing, and
    // opened for reading only when it cannot be written. Returns the descriptor, or -1
    // with error set: ERROR_ACCESS_DENIED with problem for an untrusted file, otherwise
    // the error of opening it (ERROR_FILE_NOT_FOUND for a missing store file).
    static int Open(const std::string& file, Kind kind, LONG& error, std::string& problem);

    // Whether anyone but its owner, the user ownerName, may write a folder of this mode
    // whose group is group (null when the user database does not know it): anyone may when
    // others may; its group may unless it is the owner's private group (see the top).
    // Pure: the decision alone, from what the caller looked up.
    static bool OthersMayWrite(mode_t mode, const std::string& ownerName, const GroupEntry* group);

    // The user database's entry for group gid, members included; false when it has none.
    static bool LookUpGroup(gid_t gid, GroupEntry& group);

    // The registry error for a failed file call's errno: access, a full disk and memory
    // by their own codes, anything else as `otherwise`.
    static LONG ErrorOf(int error, LONG otherwise);
};
