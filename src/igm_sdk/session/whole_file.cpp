// Whole-file writes of the host's files: a new file beside the old one, renamed
// over it, or, where that would take the file from its owner, a rewrite in place
// that cuts the old end only once the new text is down.
#include "igm_sdk/session/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/regular_file.h"

namespace kelvora {

namespace {

// Keeps errno of a failed step across the clean-up after it.
struct SavedErrno {
    int value = errno;
    ~SavedErrno() { errno = value; }
};

// Writes text whole at offset (-1: at the file's position). errno set on failure.
bool write_fully(int fd, const std::string& text, off_t offset) {
    size_t done = 0;
    while (done < text.size()) {
        const char* from = text.data() + done;
        const size_t left = text.size() - done;
        const ssize_t wrote = offset < 0
                                  ? write(fd, from, left)
                                  : pwrite(fd, from, left, offset + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool rewrite_in_place(int fd, const std::string& text) {
    return write_fully(fd, text, 0) && ftruncate(fd, static_cast<off_t>(text.size())) == 0 &&
           fsync(fd) == 0;
}

// A new file for path, beside it, with the mode and owner of old when there was
// one. -1 (errno set) when the directory will not take it.
int new_file_beside(const std::string& path, const struct stat* old, std::string* name) {
    *name = path + ".kelvora-XXXXXX";
    const int fd = mkostemp(name->data(), O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    mode_t mode = 0;
    if (old != nullptr) {
        mode = old->st_mode & 07777;
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            (void)!fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        const SavedErrno saved;
        close(fd);
        unlink(name->c_str());
        return -1;
    }
    return fd;
}

// Writes text into the new file fd and renames it over path. False (errno set,
// the new file gone, path as it was) when any step fails.
bool write_and_rename(int fd, const std::string& name, const std::string& path,
                      const std::string& text) {
    if (!write_fully(fd, text, -1) || fsync(fd) != 0) {
        const SavedErrno saved;
        close(fd);
        unlink(name.c_str());
        return false;
    }
    if (close(fd) != 0 || rename(name.c_str(), path.c_str()) != 0) {
        const SavedErrno saved;
        unlink(name.c_str());
        return false;
    }
    // The rename itself survives a crash once the directory is on disk.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

} // namespace

WholeWrite write_host_file_whole(const std::string& path, const std::string& text) {
    struct stat old = {};
    if (lstat(path.c_str(), &old) != 0) {
        if (errno != ENOENT) {
            return WholeWrite::not_opened;
        }
        std::string name;
        const int fd = new_file_beside(path, nullptr, &name);
        return fd >= 0 && write_and_rename(fd, name, path, text) ? WholeWrite::written
                                                                 : WholeWrite::not_written;
    }
    if (S_ISLNK(old.st_mode)) {
        errno = ELOOP;
        return WholeWrite::not_opened;
    }
    // Only a file this process may write is replaced.
    const int fd = open_regular_file(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &old) != 0) {
        const SavedErrno saved;
        if (fd >= 0) {
            close(fd);
        }
        return WholeWrite::not_opened;
    }
    const bool keeps_owner = old.st_uid == geteuid() || geteuid() == 0;
    std::string name;
    const int fresh = keeps_owner ? new_file_beside(path, &old, &name) : -1;
    if (fresh >= 0) {
        close(fd);
        return write_and_rename(fresh, name, path, text) ? WholeWrite::written
                                                         : WholeWrite::not_written;
    }
    if (keeps_owner && errno != EACCES && errno != EPERM) {
        // A full or failing disk: the old file is not risked.
        const SavedErrno saved;
        close(fd);
        return WholeWrite::not_written;
    }
    if (!rewrite_in_place(fd, text)) {
        const SavedErrno saved;
        close(fd);
        return WholeWrite::not_written;
    }
    return close(fd) == 0 ? WholeWrite::written : WholeWrite::not_written;
}

} // namespace kelvora
