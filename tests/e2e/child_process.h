// A program a test runs: the environment it starts with, and its end, reaped once
// with its exit status kept (or 128 plus the signal that ended it), as a shell
// reports it.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::e2e {

// This process's environment with the overrides applied, as "NAME=value".
inline std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
    std::map<std::string, std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        entries[text.substr(0, text.find('='))] = text;
    }
    for (const std::string& text : overrides) {
        entries[text.substr(0, text.find('='))] = text;
    }
    std::vector<std::string> out;
    for (const auto& entry : entries) {
        out.push_back(entry.second);
    }
    return out;
}

// texts as the null-ended array execve takes; valid while texts lives.
inline std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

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
