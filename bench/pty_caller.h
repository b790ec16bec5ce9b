// A caller the benchmarks play on the real program's pseudo-terminal: reading
// what it wrote, typing, and walking up to the realm menu; and the sample realm
// such a caller visits.
#pragma once

#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelvora::bench {

// Reads what the program wrote within 50 ms; false once it has ended.
inline bool read_some(int fd, std::string* seen) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait = {0, 50000};
    if (select(fd + 1, &readable, nullptr, nullptr, &wait) <= 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    seen->append(buffer, static_cast<size_t>(got));
    return true;
}

// Reads until marker has been written after from, for at most seconds; false when
// it never came or the program ended first.
inline bool read_until(int fd, const std::string& marker, size_t from, double seconds,
                       std::string* seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (seen->find(marker, from) != std::string::npos) {
            return true;
        }
        if (!read_some(fd, seen)) {
            return false;
        }
    }
    return seen->find(marker, from) != std::string::npos;
}

inline bool type(int fd, const std::string& keys) {
    return write(fd, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

// Reads until the realm menu is drawn, pressing a key for every announcement
// window that stands before it (a new band's warriors, other callers arriving),
// counted in windows when given.
inline bool reach_menu(int fd, std::string* seen, int* windows = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t answered_to = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!read_some(fd, seen)) {
            return false; // the program ended before its menu
        }
        const size_t window = seen->find("Press any key", answered_to);
        if (window != std::string::npos) {
            answered_to = window + 1;
            if (windows != nullptr) {
                ++*windows;
            }
            if (!type(fd, "\r")) {
                return false;
            }
            continue;
        }
        const size_t menu = seen->rfind("uit back to");
        if (menu != std::string::npos && menu >= answered_to) {
            return true;
        }
    }
    return false;
}

// A sample realm made by lordhost in a directory of its own under the temporary
// one (lord/ and door/, the paths ending in '/'), removed however the benchmark
// ends. make_options and door_options go to lordhost make and lordhost door.
class SampleRealm {
  public:
    SampleRealm(const std::string& make_options, const std::string& door_options) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot make a temporary directory\n");
            return;
        }
        root_ = pattern + "/";
        const std::string build = KELVORA_BUILD_DIR;
        const std::string make = build + "/lordhost make " + lord_dir() + " " + make_options +
                                 " >/dev/null && " + build + "/lordhost door " + door_dir() + " " +
                                 build + " " + door_options + " >/dev/null";
        ready_ = std::system(make.c_str()) == 0;
        if (!ready_) {
            std::fprintf(stderr, "lordhost could not make the sample realm\n");
        }
    }
    SampleRealm(const SampleRealm&) = delete;
    SampleRealm& operator=(const SampleRealm&) = delete;
    ~SampleRealm() {
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }

    bool ready() const { return ready_; }
    std::string lord_dir() const { return root_ + "lord/"; }
    std::string door_dir() const { return root_ + "door/"; }

  private:
    std::string root_;
    bool ready_ = false;
};

} // namespace kelvora::bench
