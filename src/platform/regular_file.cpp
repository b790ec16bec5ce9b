// Regular files only, never through a link that may not be followed: a look at
// the path before the open (so a device is not even opened, and a link is judged
// by its owner), an open that cannot block or follow a link put there meanwhile,
// and a look at what was opened. The last refusal is remembered for the caller's
// report.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

struct LastRefusal {
    std::string path;
    Refusal refusal = Refusal::none;
};

// One process, no threads: the refusal the next report asks about.
LastRefusal last_refusal;

int error_for(Refusal refusal, mode_t type) {
    if (refusal == Refusal::link || refusal == Refusal::foreign_link) {
        return ELOOP;
    }
    return S_ISDIR(type) ? EISDIR : EINVAL;
}

// -1 with the refusal noted for path and its errno set.
int refuse(const char* path, Refusal refusal, mode_t type) {
    last_refusal.path = path;
    last_refusal.refusal = refusal;
    errno = error_for(refusal, type);
    return -1;
}

struct RefusalWords {
    Refusal refusal;
    const char* words;
};
constexpr RefusalWords kRefusalWords[] = {
    {Refusal::link, "a symbolic link, which is never followed"},
    {Refusal::foreign_link, "a symbolic link that may not be followed: it belongs to neither root "
                            "nor the user running the program"},
    {Refusal::not_a_file, "not a regular file"},
};

bool trusted_owner(uid_t owner) {
    return owner == 0 || owner == geteuid();
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The link at `at` when it may be followed: its owner and its text are read from
// one handle on the link itself, so a link swapped in between is never the one
// followed. False for a link of another user.
bool read_trusted_link(const std::string& at, std::string* text, struct stat* info) {
    const int fd = open(at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[PATH_MAX];
    ssize_t length = -1;
    if (fstat(fd, info) == 0 && S_ISLNK(info->st_mode) && trusted_owner(info->st_uid)) {
        length = readlinkat(fd, "", buffer, sizeof buffer - 1);
    }
    close(fd);
    if (length <= 0) {
        return false;
    }
    text->assign(buffer, static_cast<size_t>(length));
    return true;
}

} // namespace

int look_up_regular_file(const char* path, Links links, std::string* target, struct stat* info) {
    if (last_refusal.refusal != Refusal::none && last_refusal.path == path) {
        last_refusal.refusal = Refusal::none;
    }
    std::string at = path;
    for (int followed = 0;; ++followed) {
        if (lstat(at.c_str(), info) != 0) {
            *target = at; // ENOENT: where the file would be created
            return -1;
        }
        if (S_ISREG(info->st_mode)) {
            *target = at;
            return 0;
        }
        if (!S_ISLNK(info->st_mode)) {
            return refuse(path, Refusal::not_a_file, info->st_mode);
        }
        if (links == Links::refused) {
            return refuse(path, Refusal::link, info->st_mode);
        }
        std::string text;
        if (followed == kTrustedLinkChain || !read_trusted_link(at, &text, info)) {
            return refuse(path, Refusal::foreign_link, info->st_mode);
        }
        at = text[0] == '/' ? text : directory_of(at) + text;
    }
}

int open_regular_file(const char* path, int flags, mode_t mode, Links links,
                      std::string* opened_path) {
    std::string target;
    struct stat named = {};
    if (look_up_regular_file(path, links, &target, &named) != 0 && errno != ENOENT) {
        return -1;
    }
    // O_NOFOLLOW: a link put in the file's place since the look is refused too,
    // and O_CREAT never creates a file where a dangling link points.
    const int fd =
        open(target.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ELOOP) {
            return refuse(path, links == Links::refused ? Refusal::link : Refusal::foreign_link,
                          S_IFLNK);
        }
        return -1;
    }
    struct stat opened = {};
    if (fstat(fd, &opened) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(opened.st_mode)) {
        close(fd);
        return refuse(path, Refusal::not_a_file, opened.st_mode);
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
    if (opened_path != nullptr) {
        *opened_path = target;
    }
    return fd;
}

FILE* fopen_regular_file(const char* path, const char* mode, Links links) {
    const bool append = mode[0] == 'a';
    const int flags = append ? O_WRONLY | O_CREAT | O_APPEND : O_RDONLY;
    const int fd = open_regular_file(path, flags, 0666, links);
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

Refusal refusal_of(const std::string& path) {
    return last_refusal.path == path ? last_refusal.refusal : Refusal::none;
}

const char* refusal_words(Refusal refusal) {
    for (const RefusalWords& entry : kRefusalWords) {
        if (entry.refusal == refusal) {
            return entry.words;
        }
    }
    return "";
}

std::string refusal_sentence(const std::string& path, Refusal refusal) {
    return refusal == Refusal::none ? "" : path + " is " + refusal_words(refusal);
}

long long open_file_size(int fd) {
    struct stat info = {};
    return fstat(fd, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}
