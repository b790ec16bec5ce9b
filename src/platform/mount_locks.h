// What a mount tells of its locks: whether a lock taken on one machine is seen
// by every machine that mounts the same files (a local disk, NFS with its lock
// manager), or only on the machine that took it (NFS with nolock or local_lock,
// FUSE, SMB with nobrl), and how late another machine may see a file's times.
#pragma once

#include <optional>
#include <string>

struct MountLocks {
    // A lock taken here is seen from every machine that mounts the same files.
    bool every_machine = true;
    // Seconds another machine may keep a file's attributes (its times) cached.
    int attribute_cache = 60;
};

// The mount holding dir, judged from statfs(2)'s kind of file system and the
// options /proc/self/mountinfo gives the mount. A kind of file system known to
// keep locks local, or whose options cannot be read where they decide, is judged
// local: the cost of that is slower clearing, never a live node's files.
MountLocks mount_locks(const char* dir);

// The verdict from what the mount tells: fs_magic is statfs's f_type, options
// the mount's and the file system's options joined by commas, nullopt when they
// are unknown.
MountLocks mount_locks_from(unsigned long fs_magic, const std::optional<std::string>& options);

// The options (mount and file system, joined by a comma) of the mount whose
// device is major:minor in the text of a mountinfo file; nullopt when no line
// names that device.
std::optional<std::string> mount_options_of(const std::string& mountinfo, unsigned major,
                                            unsigned minor);
