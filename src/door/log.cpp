// The door log: one file per program and node, opened with a session header line,
// each entry "> HH:MM:SS  text"; nothing at all when the sysop turned logging off.
#include <cstdio>
#include <ctime>

#include "door/od.h"
#include "door/runtime.h"

namespace {

FILE* g_log = nullptr;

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
    g_log = std::fopen(od_control.logfile_name, "a");
    if (g_log == nullptr) {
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
}

bool od_log_write(const char* text) {
    if (text == nullptr || !door_open_log()) {
        return false;
    }
    const tm now = local_now();
    std::fprintf(g_log, "> %02d:%02d:%02d  %s\n", now.tm_hour, now.tm_min, now.tm_sec, text);
    return std::fflush(g_log) == 0 && !std::ferror(g_log);
}
