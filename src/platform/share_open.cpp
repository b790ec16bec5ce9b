// DOS share modes as open-file-description locks, and the taking of a queue file
// by renaming it under an exclusive lock. The locks belong to the open file, so
// only closing this descriptor drops them, and NFS carries them between machines.
#include "platform/share_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/regular_file.h"

namespace {

// A path renamed or removed under us again and again is treated as busy: the
// openers retry it like any other held file.
constexpr int kReopenLimit = 16;

void (*after_next_open)() = nullptr;

// Takes the whole-file lock without waiting. 0, or the errno of the failure.
int lock_whole_file(int fd, ShareMode mode) {
    struct flock lock = {};
    lock.l_type = mode == ShareMode::deny_all ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// How open_regular_file says it found no regular file, or a link it refused.
bool is_refusal(int error) {
    return error == EISDIR || error == EINVAL || error == ELOOP;
}

bool is_conflict(int error) {
    return error == EAGAIN || error == EACCES;
}

// Whether path itself (not a link put there since) still names the file open on
// fd: another node may have renamed or removed it between our open and our lock.
bool path_names_descriptor(const char* path, int fd) {
    struct stat held = {};
    struct stat named = {};
    if (fstat(fd, &held) != 0 || lstat(path, &named) != 0) {
        return false;
    }
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A read lock needs read access and a write lock write access; an opener asking
// for the other kind gets both.
int access_for_lock(int flags, ShareMode mode) {
    const int access = flags & O_ACCMODE;
    if ((mode == ShareMode::deny_all && access == O_RDONLY) ||
        (mode == ShareMode::deny_write && access == O_WRONLY)) {
        return (flags & ~O_ACCMODE) | O_RDWR;
    }
    return flags;
}

} // namespace

int share_open(const char* path, int flags, ShareMode mode, ShareOpenStatus* status, Links links) {
    // Truncation waits for the lock: cutting at open(2) would cut a file another
    // node is reading or writing.
    const bool truncate = (flags & O_TRUNC) != 0;
    const int open_flags = access_for_lock(flags & ~O_TRUNC, mode) | O_CLOEXEC;
    for (int attempt = 0; attempt < kReopenLimit; ++attempt) {
        std::string opened;
        const int fd = open_regular_file(path, open_flags, 0666, links, &opened);
        if (fd < 0) {
            *status = is_refusal(errno) ? ShareOpenStatus::not_a_file : ShareOpenStatus::failed;
            return -1;
        }
        if (after_next_open != nullptr) {
            void (*hook)() = after_next_open;
            after_next_open = nullptr;
            hook();
        }
        const int error = lock_whole_file(fd, mode);
        if (error != 0) {
            close(fd);
            errno = error;
            *status = is_conflict(error) ? ShareOpenStatus::denied : ShareOpenStatus::failed;
            return -1;
        }
        if (!path_names_descriptor(opened.c_str(), fd)) {
            close(fd);
            continue;
        }
        if (truncate && ftruncate(fd, 0) != 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            *status = ShareOpenStatus::failed;
            return -1;
        }
        *status = ShareOpenStatus::ok;
        return fd;
    }
    errno = EAGAIN;
    *status = ShareOpenStatus::denied;
    return -1;
}

TakeStatus take_by_rename(const char* from, const char* to) {
    struct stat named = {};
    if (lstat(from, &named) == 0 && !S_ISREG(named.st_mode)) {
        // No sender appends to what is not a file, nor through a link; it is
        // moved out of the queue's way unopened, and the reader refuses and
        // reports it.
        return std::rename(from, to) == 0 ? TakeStatus::taken : TakeStatus::failed;
    }
    for (int attempt = 0; attempt < kReopenLimit; ++attempt) {
        const int fd = open_regular_file(from, O_RDWR);
        if (fd < 0) {
            return errno == ENOENT ? TakeStatus::absent : TakeStatus::failed;
        }
        const int error = lock_whole_file(fd, ShareMode::deny_all);
        if (error != 0) {
            close(fd);
            return is_conflict(error) ? TakeStatus::busy : TakeStatus::failed;
        }
        if (!path_names_descriptor(from, fd)) {
            // Taken or replaced between the open and the lock: look again.
            close(fd);
            continue;
        }
        // Renamed while locked: a sender waiting for the lock finds the path no
        // longer names its file and opens a fresh queue.
        const bool renamed = std::rename(from, to) == 0;
        close(fd);
        return renamed ? TakeStatus::taken : TakeStatus::failed;
    }
    return TakeStatus::busy;
}

bool file_exists(const char* path) {
    struct stat named = {};
    return lstat(path, &named) == 0;
}

int share_create(const char* path, ShareMode mode, ShareOpenStatus* status) {
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *status = ShareOpenStatus::failed;
        return -1;
    }
    if (after_next_open != nullptr) {
        void (*hook)() = after_next_open;
        after_next_open = nullptr;
        hook();
    }
    const int error = lock_whole_file(fd, mode);
    if (error != 0 || !path_names_descriptor(path, fd)) {
        close(fd);
        errno = error != 0 ? error : ENOENT;
        *status =
            error == 0 || is_conflict(error) ? ShareOpenStatus::denied : ShareOpenStatus::failed;
        return -1;
    }
    *status = ShareOpenStatus::ok;
    return fd;
}

LockProbe probe_lock(int fd) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
        return LockProbe::unknown;
    }
    return lock.l_type == F_UNLCK ? LockProbe::free : LockProbe::held;
}

bool path_names_file(const char* path, int fd) {
    return path_names_descriptor(path, fd);
}

void share_open_after_next_open(void (*hook)()) {
    after_next_open = hook;
}
