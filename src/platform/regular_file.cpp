// Regular files only: a look at the path before the open (so a device is not
// even opened), an open that cannot block, and a look at what was opened (the
// path may have changed in between).
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int refusal_for(mode_t type) {
    return S_ISDIR(type) ? EISDIR : EINVAL;
}

} // namespace

int open_regular_file(const char* path, int flags, mode_t mode) {
    struct stat named = {};
    if (stat(path, &named) == 0 && !S_ISREG(named.st_mode)) {
        errno = refusal_for(named.st_mode);
        return -1;
    }
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat opened = {};
    const bool known = fstat(fd, &opened) == 0;
    if (!known || !S_ISREG(opened.st_mode)) {
        const int error = known ? refusal_for(opened.st_mode) : errno;
        close(fd);
        errno = error;
        return -1;
    }
    // Reads and writes of a regular file then behave as without the flag; it is
    // cleared so nothing downstream has to know it was there.
    if ((flags & O_NONBLOCK) == 0) {
        const int status = fcntl(fd, F_GETFL);
        if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
    }
    return fd;
}

FILE* fopen_regular_file(const char* path, const char* mode) {
    const bool append = mode[0] == 'a';
    const int flags = append ? O_WRONLY | O_CREAT | O_APPEND : O_RDONLY;
    const int fd = open_regular_file(path, flags);
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return stream;
}

long long open_file_size(int fd) {
    struct stat info = {};
    return fstat(fd, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}
