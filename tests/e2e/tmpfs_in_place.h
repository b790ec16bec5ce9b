// A small tmpfs mounted in place of a directory, for the tests of a full or
// read-only disk. Mounting needs root (or CAP_SYS_ADMIN); permitted() tells a
// test that cannot have one to skip.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace kelvora::e2e {

// A small tmpfs mounted in place of a directory, holding copies of what the
// directory held (its originals are kept beside it).
class TmpfsInPlace {
  public:
    explicit TmpfsInPlace(std::string dir) : dir_(std::move(dir)) {
        while (dir_.size() > 1 && dir_.back() == '/') {
            dir_.pop_back();
        }
        const std::string held = dir_ + ".held";
        std::error_code failed;
        std::filesystem::rename(dir_, held, failed);
        if (failed || !std::filesystem::create_directory(dir_, failed)) {
            error_ = "cannot set " + dir_ + " aside: " + failed.message();
            return;
        }
        if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") != 0) {
            permitted_ = errno != EPERM && errno != EACCES;
            error_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
            std::filesystem::remove(dir_, failed);
            std::filesystem::rename(held, dir_, failed);
            return;
        }
        mounted_ = true;
        std::filesystem::copy(held, dir_,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks,
                              failed);
        if (failed) {
            error_ = "cannot copy " + held + ": " + failed.message();
        }
    }
    ~TmpfsInPlace() {
        if (mounted_) {
            umount2(dir_.c_str(), MNT_DETACH);
        }
    }
    TmpfsInPlace(const TmpfsInPlace&) = delete;
    TmpfsInPlace& operator=(const TmpfsInPlace&) = delete;

    bool ready() const { return mounted_ && error_.empty(); }
    bool permitted() const { return permitted_; }
    const std::string& error() const { return error_; }

    // Fills the disk up to its last page (again after something was removed); true
    // when a new file can then not take a single byte.
    bool fill() const {
        const int filler = open((dir_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (filler < 0) {
            return false;
        }
        for (const size_t chunk : {size_t{65536}, size_t{4096}, size_t{1}}) {
            const std::string bytes(chunk, 'f');
            while (write(filler, bytes.data(), chunk) == static_cast<ssize_t>(chunk)) {
            }
        }
        close(filler);
        const std::string probe = dir_ + "/PROBE";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        const bool full = fd >= 0 && write(fd, "p", 1) < 0 && errno == ENOSPC;
        if (fd >= 0) {
            close(fd);
        }
        std::remove(probe.c_str());
        return full;
    }
    bool read_only(bool on) {
        return mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | (on ? MS_RDONLY : 0),
                     "size=1m") == 0;
    }

  private:
    std::string dir_;
    bool mounted_ = false;
    bool permitted_ = true;
    std::string error_;
};

} // namespace kelvora::e2e
