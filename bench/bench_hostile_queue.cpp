// What a queue grown by a hostile neighbour costs a session: the real program
// sits in the arena of a sample realm (made by lordhost) under a pseudo-terminal,
// and a sparse CHAT.1, then a sparse ACTION.1, of a gigabyte each (no disk, all
// zeros past a first record) is put in its data directory. The figures are the
// session's peak resident memory (VmHWM) before and after each file was taken,
// beside its peak in the arena before anything came: the floor.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "process_figures.h"
#include "pty_caller.h"

namespace {

using kelvora::bench::reach_menu;
using kelvora::bench::read_some;
using kelvora::bench::read_until;
using kelvora::bench::SampleRealm;
using kelvora::bench::status_kib;
using kelvora::bench::type;
using Clock = std::chrono::steady_clock;

constexpr off_t kQueueBytes = off_t{1} << 30;

// From the realm menu into the arena under the warrior's own name.
bool enter_arena(int fd, std::string* seen) {
    size_t from = seen->size();
    if (!type(fd, "H") || !read_until(fd, "Press any key", from, 10, seen)) {
        return false;
    }
    from = seen->size();
    if (!type(fd, " ") || !read_until(fd, "Enter the handle", from, 10, seen)) {
        return false;
    }
    from = seen->size();
    if (!type(fd, "\r") || !read_until(fd, "Press any key", from, 10, seen)) {
        return false;
    }
    from = seen->size();
    return type(fd, " ") && read_until(fd, "for a menu of commands.", from, 10, seen);
}

// Sets the process's peak resident memory back to what it holds now, so each
// file's peak is its own; false where the kernel does not allow it.
bool reset_peak(pid_t pid) {
    std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// Puts a sparse file of kQueueBytes at path, its first record_size bytes the
// text first, and reads the session's output until both the file and its taken
// name are gone. The seconds it took, or -1 when it was never taken.
double feed(int fd, const std::string& path, const std::string& taken, const std::string& first,
            size_t record_size, std::string* seen) {
    {
        std::ofstream out(path + ".new", std::ios::binary);
        std::string record(record_size, '\0');
        record.replace(0, first.size(), first);
        out << record;
    }
    if (truncate((path + ".new").c_str(), kQueueBytes) != 0 ||
        std::rename((path + ".new").c_str(), path.c_str()) != 0) {
        return -1;
    }
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (!read_some(fd, seen)) {
            return -1;
        }
        if (!exists(path) && !exists(taken)) {
            return std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    return -1;
}

} // namespace

int main() {
    const SampleRealm realm("", "--npcs 0");
    if (!realm.ready()) {
        return 1;
    }
    const std::string lord_dir = realm.lord_dir();
    const std::string door_dir = realm.door_dir();

    int master = -1;
    winsize size = {25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        const std::string program = door_dir + "kelvora";
        if (chdir(lord_dir.c_str()) != 0) {
            _exit(127);
        }
        execl(program.c_str(), program.c_str(), "1", lord_dir.c_str(), nullptr);
        _exit(127);
    }
    std::string seen;
    if (!reach_menu(master, &seen) || !enter_arena(master, &seen)) {
        std::fprintf(stderr, "the session did not reach the arena:\n%s\n",
                     seen.substr(seen.size() > 2000 ? seen.size() - 2000 : 0).c_str());
        kill(pid, SIGKILL);
        return 1;
    }
    for (int i = 0; i < 20; ++i) {
        read_some(master, &seen); // a second of passes in the arena
    }
    const long floor_kib = status_kib(pid, "VmHWM");
    const double chat_seconds =
        feed(master, door_dir + "CHAT.1", door_dir + "CHATTEMP.1", "hello\n\r", 120, &seen);
    const long chat_kib = status_kib(pid, "VmHWM");
    const bool own_peaks = reset_peak(pid);
    const double action_seconds =
        feed(master, door_dir + "ACTION.1", door_dir + "ACTTEMP.1", "psst\n\r", 392, &seen);
    const long action_kib = status_kib(pid, "VmHWM");
    const long now_kib = status_kib(pid, "VmRSS");
    type(master, "/E");
    reach_menu(master, &seen);
    type(master, "Q");
    int status = 0;
    for (int i = 0; i < 60 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        read_some(master, &seen);
    }
    close(master);
    if (chat_seconds < 0 || action_seconds < 0) {
        std::fprintf(stderr, "a queue was never taken\n");
        kill(pid, SIGKILL);
        return 1;
    }
    std::ifstream log(door_dir + "KELV001.LOG");
    for (std::string line; std::getline(log, line);) {
        if (line.find("the rest dropped") != std::string::npos) {
            std::printf("logged: %s\n", line.c_str());
        }
    }
    std::printf("session in the arena, peak resident before any queue (floor): %ld KiB\n",
                floor_kib);
    std::printf(
        "after a 1 GiB sparse CHAT.1, taken in %.2f s: peak %ld KiB (%+ld KiB, ratio %.2f)\n",
        chat_seconds, chat_kib, chat_kib - floor_kib,
        static_cast<double>(chat_kib) / static_cast<double>(floor_kib));
    std::printf(
        "after a 1 GiB sparse ACTION.1, taken in %.2f s: peak %ld KiB (%+ld KiB, ratio %.2f)\n",
        action_seconds, action_kib, action_kib - floor_kib,
        static_cast<double>(action_kib) / static_cast<double>(floor_kib));
    std::printf("resident afterwards: %ld KiB\n", now_kib);
    if (!own_peaks) {
        std::printf("(the peak could not be reset: the ACTION.1 figure includes CHAT.1's)\n");
    }
    return 0;
}
