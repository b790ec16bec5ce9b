// The end of a program a test started: reaped once, its exit status kept (or 128
// plus the signal that ended it), as a shell reports it.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <optional>

namespace kelvora::e2e {

// True once pid has ended and exit_status holds how; block waits for it.
inline bool reap_child(pid_t pid, std::optional<int>& exit_status, bool block) {
    if (exit_status) {
        return true;
    }
    if (pid <= 0) {
        return false;
    }
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != pid) {
        return false;
    }
    exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

} // namespace kelvora::e2e
