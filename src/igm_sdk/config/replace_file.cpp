// Whole-file replacement by a temporary file beside the target and a rename:
// never a truncated or half-written file for the nodes that read it meanwhile.
#include "igm_sdk/config/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/regular_file.h"

namespace kelvora {

namespace {

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The mode a newly created file gets from open(2) with 0666.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool replace_file(const std::string& path, const char* data, size_t size) {
    // Only a file is replaced, and only through the sysop's own links: a link to
    // a device would otherwise have the device itself replaced, and another
    // user's link a file of root's.
    std::string target;
    struct stat old = {};
    const bool existed =
        look_up_regular_file(path.c_str(), Links::owned_by_user_or_root, &target, &old) == 0;
    if (!existed && errno != ENOENT) {
        return false;
    }
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool ok;
    if (existed) {
        ok = fchmod(fd, old.st_mode & 07777) == 0;
        // Only a privileged editor can give the file back to its owner; anyone
        // else owned it already or keeps it as theirs.
        const bool owner_kept = fchown(fd, old.st_uid, old.st_gid) == 0;
        (void)owner_kept;
    } else {
        ok = fchmod(fd, new_file_mode()) == 0;
    }
    ok = ok && write_all(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself survives a crash once the directory is on disk.
    const int dir = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

} // namespace kelvora
