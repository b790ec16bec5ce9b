// What may stand where a data file belongs and is no file: a FIFO (whose open
// waits for a writer), a link to /dev/zero (endless bytes) and a directory. Tests
// put each in a file's place; a guard ends a test that hangs on one.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

enum class NotAFile { fifo, zero_device, directory };

struct NotAFileCase {
    const char* name;
    NotAFile kind;
    const char* label; // a test name's part
};

inline constexpr NotAFileCase kNotAFiles[] = {
    {"fifo", NotAFile::fifo, "Fifo"},
    {"link to /dev/zero", NotAFile::zero_device, "LinkToDevZero"},
    {"directory", NotAFile::directory, "Directory"},
};

// Replaces whatever is at path by kind. False when it could not be made.
inline bool make_not_a_file(const std::string& path, NotAFile kind) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (kind) {
    case NotAFile::fifo:
        return mkfifo(path.c_str(), 0666) == 0;
    case NotAFile::zero_device:
        return symlink("/dev/zero", path.c_str()) == 0;
    case NotAFile::directory:
        return mkdir(path.c_str(), 0777) == 0;
    }
    return false;
}

// Whether path still holds kind, untouched.
inline bool still_not_a_file(const std::string& path, NotAFile kind) {
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0) {
        return false;
    }
    switch (kind) {
    case NotAFile::fifo:
        return S_ISFIFO(info.st_mode);
    case NotAFile::zero_device:
        return S_ISLNK(info.st_mode);
    case NotAFile::directory:
        return S_ISDIR(info.st_mode);
    }
    return false;
}

// Ends the test process with SIGALRM when the scope is not left within
// seconds: an open or a read that blocks on a FIFO fails the test instead of
// hanging the suite.
class HangGuard {
  public:
    explicit HangGuard(unsigned seconds = 20) { alarm(seconds); }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};
