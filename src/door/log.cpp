// The door log: one file per program and node, opened with a session header line,
// each entry "> HH:MM:SS  text"; nothing at all when the sysop turned logging off.
#include <cstdio>
#include <ctime>

#include "door/od.h"
#include "door/runtime.h"
#include "platform/regular_file.h"

namespace {

FILE* g_log = nullptr;
bool g_log_failure_told = false;

bool logging_on() {
    return od_control.log_support && !od_control.logging_disabled &&
           od_control.logfile_name[0] != '\0';
}

tm local_now() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

bool door_open_log() {
    if (!logging_on()) {
        return false;
    }
    if (g_log != nullptr) {
        return true;
    }
    // Only a regular file: a FIFO in the log's place would block the open, and a
    // link would have the text appended to whatever file it names (the editor
    // runs as root).
    g_log = fopen_regular_file(od_control.logfile_name, "a");
    if (g_log == nullptr) {
        // Said once a session, where the sysop can see it; the session goes on
        // without a log.
        if (!g_log_failure_told) {
            g_log_failure_told = true;
            std::fprintf(stderr, "Unable to open log file %s.\n", od_control.logfile_name);
            const std::string why =
                refusal_sentence(od_control.logfile_name, refusal_of(od_control.logfile_name));
            if (!why.empty()) {
                std::fprintf(stderr, "%s.\n", why.c_str());
            }
        }
        return false;
    }
    const tm now = local_now();
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &now);
    std::fprintf(g_log, "\n----------  %s  %s, node %d\n", date, od_control.program_name,
                 od_control.node);
    std::fflush(g_log);
    return true;
}

void door_close_log() {
    if (g_log != nullptr) {
        std::fclose(g_log);
        g_log = nullptr;
    }
    g_log_failure_told = false;
}

bool od_log_write(const char* text) {
    if (text == nullptr || !door_open_log()) {
        return false;
    }
    const tm now = local_now();
    std::fprintf(g_log, "> %02d:%02d:%02d  %s\n", now.tm_hour, now.tm_min, now.tm_sec, text);
    return std::fflush(g_log) == 0 && !std::ferror(g_log);
}
