// Child programs (the sibling modules): started with fork and no shell, on the
// caller's connection, with the terminal in its own mode while they run; only a
// program no other user could have put or changed in its place is run.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "door/od.h"
#include "door/runtime.h"
#include "platform/regular_file.h"

namespace {

constexpr int kChildLookMs = 200;

std::vector<std::string> split_on_blanks(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
            if (*p == '\0') {
                return words;
            }
        } else {
            word.push_back(*p);
        }
    }
}

// The program at path, opened to be run: a regular file, reached through no link
// but one of this user's or root's, that belongs to this user or root and that
// neither its group nor others may write. The sibling modules lie in the data
// directory, which other users of the board may write; what they put or change
// there must not run with this caller's rights. -1, with why, otherwise.
int open_trusted_program(const std::string& path, std::string* why) {
    std::string target;
    struct stat named = {};
    if (look_up_regular_file(path.c_str(), Links::owned_by_user_or_root, &target, &named) != 0) {
        const Refusal refusal = refusal_of(path);
        *why = refusal != Refusal::none ? refusal_words(refusal) : std::strerror(errno);
        return -1;
    }
    const int fd = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_dev != named.st_dev ||
        info.st_ino != named.st_ino) {
        *why = "it changed while it was looked at";
    } else if (info.st_uid != geteuid() && info.st_uid != 0) {
        *why = "it belongs to user " + std::to_string(info.st_uid) + ", neither this user nor root";
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *why = "others than its owner may write it";
    } else {
        return fd;
    }
    if (fd >= 0) {
        close(fd);
    }
    return -1;
}

// In the child: the caller's connection on stdin/stdout, signals as a fresh
// program expects them, then the program opened on program (kept open across the
// exec, so that a script's interpreter can read it). On failure the errno goes
// back through report (closed by a successful exec).
[[noreturn]] void run_child(int program, char* const* argv, int input, int output, int report) {
    if (input >= 0 && input != STDIN_FILENO) {
        dup2(input, STDIN_FILENO);
    }
    if (output >= 0 && output != STDOUT_FILENO) {
        dup2(output, STDOUT_FILENO);
    }
    signal(SIGPIPE, SIG_DFL); // an ignored signal stays ignored across exec
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    fcntl(program, F_SETFD, 0);
    fexecve(program, argv, environ);
    const int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Waits for the child to end. A hang-up or the sysop's SIGTERM meanwhile is passed
// on to the child, once each, so it ends too; the signal itself stays for the
// kernel, which then leads this session out.
void wait_for_child(pid_t child) {
    // Its end wakes the wait where the system can say so; the signals end it too,
    // and the timeout covers one that came between the look and the sleep.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    int passed_on = 0;
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(child, &status, WNOHANG);
        if (got == child || (got < 0 && errno != EINTR)) {
            break;
        }
        const int pending = door_pending_signal();
        if (pending != 0 && pending != passed_on) {
            kill(child, pending);
            passed_on = pending;
        }
        // The session lives on while its child runs.
        if (od_control.kernel_function != nullptr) {
            od_control.kernel_function();
        }
        pollfd end{ended, POLLIN, 0};
        poll(&end, ended >= 0 ? 1 : 0, kChildLookMs);
    }
    if (ended >= 0) {
        close(ended);
    }
}

} // namespace

bool od_spawn(const char* command_line) {
    if (command_line == nullptr) {
        return false;
    }
    std::vector<std::string> words = split_on_blanks(command_line);
    if (words.empty()) {
        return false;
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::string why;
    const int program = open_trusted_program(words[0], &why);
    if (program < 0) {
        od_log_write((words[0] + " is not run: " + why).c_str());
        return false;
    }

    door_flush_all(); // the child's first words must come after ours
    Link* link = door_link();
    const int input = link != nullptr ? link->child_input_fd() : -1;
    const int output = link != nullptr ? link->child_output_fd() : -1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(program);
        return false;
    }
    if (link != nullptr) {
        link->suspend();
    }
    door_set_child_running(true);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        run_child(program, argv.data(), input, output, report[1]);
    }
    close(report[1]);
    close(program);
    bool started = false;
    if (child > 0) {
        int error = 0;
        ssize_t got;
        do {
            got = read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        started = got == 0; // closed by exec without a word
        wait_for_child(child);
    }
    close(report[0]);
    door_set_child_running(false);
    if (link != nullptr) {
        link->resume();
    }
    // The caller was busy in the child, not idle here.
    door_note_activity();
    return started;
}
