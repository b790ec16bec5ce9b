// What may stand where a data file belongs and is no file of the program's: a
// FIFO (whose open waits for a writer), a link to /dev/zero (endless bytes), a
// directory, a link to another user's private file and a dangling link (an
// open that creates would create its target). Tests put each in a file's place;
// a guard ends a test that hangs on one.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/regular_file.h"

enum class NotAFile { fifo, zero_device, directory, link_to_file, dangling_link };

struct NotAFileCase {
    const char* name;
    NotAFile kind;
    const char* label; // a test name's part
};

inline constexpr NotAFileCase kNotAFiles[] = {
    {"fifo", NotAFile::fifo, "Fifo"},
    {"link to /dev/zero", NotAFile::zero_device, "LinkToDevZero"},
    {"directory", NotAFile::directory, "Directory"},
    {"link to a private file", NotAFile::link_to_file, "LinkToPrivateFile"},
    {"dangling link", NotAFile::dangling_link, "DanglingLink"},
};

// The owner of every link made here, run as root: a user id that is neither root
// nor the board's user, as a hostile neighbour is. Run as anyone else, the links
// are the tester's own, which the openers of the sysop's files follow.
inline constexpr uid_t kNeighbourUid = 54321;

inline bool links_are_foreign() {
    return geteuid() == 0;
}

inline bool is_link(NotAFile kind) {
    return kind == NotAFile::zero_device || kind == NotAFile::link_to_file ||
           kind == NotAFile::dangling_link;
}

// What an open refuses kind as, when links is its rule for symbolic links.
inline Refusal refusal_for(NotAFile kind, Links links) {
    if (!is_link(kind)) {
        return Refusal::not_a_file;
    }
    return links == Links::refused ? Refusal::link : Refusal::foreign_link;
}

// The directory the links point into: outside every directory the program
// uses. By default a subdirectory of the file's own.
inline std::string outside_of(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1) + "outside/";
}

// What a link to a file names: a private file of another user's, with text no
// screen and no file of the program may ever show.
inline constexpr const char* kPrivateBytes = "PRIVATE BYTES OF ANOTHER USER\n";

inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever is at path by kind; a link's target lies in outside (by
// default outside_of(path)). False when it could not be made.
inline bool make_not_a_file(const std::string& path, NotAFile kind,
                            const std::string& outside = "") {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (kind) {
    case NotAFile::fifo:
        return mkfifo(path.c_str(), 0666) == 0;
    case NotAFile::directory:
        return mkdir(path.c_str(), 0777) == 0;
    case NotAFile::zero_device:
    case NotAFile::link_to_file:
    case NotAFile::dangling_link:
        break;
    }
    std::string target = "/dev/zero";
    if (kind != NotAFile::zero_device) {
        const std::string away = outside.empty() ? outside_of(path) : outside;
        std::filesystem::create_directories(away, ignored);
        target = away + path.substr(path.rfind('/') + 1);
        std::filesystem::remove(target, ignored);
    }
    if (kind == NotAFile::link_to_file) {
        std::ofstream(target, std::ios::binary) << kPrivateBytes;
        if (chmod(target.c_str(), 0600) != 0) {
            return false;
        }
    }
    if (symlink(target.c_str(), path.c_str()) != 0) {
        return false;
    }
    return !links_are_foreign() || lchown(path.c_str(), kNeighbourUid, kNeighbourUid) == 0;
}

// Whether the file a link of kind at path names is as it was made: the private
// file with its bytes and mode, the dangling link's target still absent.
inline bool link_target_untouched(const std::string& path, NotAFile kind) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) {
        return false;
    }
    const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
    switch (kind) {
    case NotAFile::link_to_file:
        return std::filesystem::is_regular_file(status) &&
               status.permissions() == std::filesystem::perms(0600) &&
               file_text(target) == kPrivateBytes;
    case NotAFile::dangling_link:
        return !std::filesystem::exists(status);
    case NotAFile::zero_device:
        return target == "/dev/zero";
    case NotAFile::fifo:
    case NotAFile::directory:
        break;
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
    case NotAFile::directory:
        return S_ISDIR(info.st_mode);
    case NotAFile::zero_device:
    case NotAFile::link_to_file:
    case NotAFile::dangling_link:
        return S_ISLNK(info.st_mode) && link_target_untouched(path, kind);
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
