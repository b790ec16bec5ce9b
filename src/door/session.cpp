// The session's beginning and end: od_init (configuration, log, link, clocks),
// the one exit path od_exit with its before-exit function run exactly once, the
// exit hook for tests and the reset that puts the toolkit back for the next test.
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "door/config_reader.h"
#include "door/memory_link.h"
#include "door/od.h"
#include "door/runtime.h"

namespace {

void (*g_exit_hook)(int errorlevel) = nullptr;
// Set when od_exit starts; the before-exit function runs only then.
bool g_exiting = false;
int64_t g_exit_started_ms = 0;

// How long the exit path's own output (the departure, a last notice) may wait for
// a caller who reads slowly, or not at all.
constexpr int64_t kExitOutputMs = 4000;
constexpr int64_t kExitStallMs = 1000;
constexpr int kExitDrainRoundMs = 100;

// Why the toolkit itself ends the session, for the log; empty when the program
// calls od_exit.
char g_exit_reason[96] = "";

// How the session came to end, judged when the exit path starts (the carrier as
// it was then), and the errorlevel it started with.
char g_ending[96] = "";
int g_first_errorlevel = 0;

void judge_the_end(int errorlevel) {
    const Link* link = door_link();
    const bool carrier_gone = door_carrier_lost() || (link != nullptr && !link->carrier());
    const char* reason = g_exit_reason[0] != '\0' ? g_exit_reason
                         : carrier_gone           ? "carrier lost"
                         : od_control.local_mode  ? "the sysop's own run ended"
                         : errorlevel == 0        ? "the caller quit"
                                                  : "ended by the program";
    std::snprintf(g_ending, sizeof g_ending, "%s", reason);
    g_first_errorlevel = errorlevel;
}

// The log's one line on how the session ended, written last of all with the
// errorlevel the process ends with: an exit from inside the before-exit function
// (a file it could not write) changes it.
void log_the_end(int errorlevel) {
    char text[224];
    if (errorlevel == g_first_errorlevel) {
        std::snprintf(text, sizeof text, "Session ended: %s (errorlevel %d)", g_ending, errorlevel);
    } else {
        std::snprintf(text, sizeof text,
                      "Session ended: %s, then the exit steps failed (errorlevel %d)", g_ending,
                      errorlevel);
    }
    od_log_write(text);
}

// Sends what the exit path left for the caller, as long as it has time.
void drain_for_exit() {
    door_flush();
    Link* link = door_link();
    while (link != nullptr && link->carrier() && link->backlog() > 0 && !door_exit_output_spent()) {
        link->drain(kExitDrainRoundMs);
    }
}

} // namespace

bool door_exiting() {
    return g_exiting;
}

bool door_exit_output_spent() {
    if (!g_exiting) {
        return false;
    }
    const int64_t now = door_now_ms();
    const Link* link = door_link();
    return now - g_exit_started_ms >= kExitOutputMs ||
           (link != nullptr && link->backlog() > 0 &&
            now - link->backlog_moved_ms() >= kExitStallMs);
}

void door_end_process(int errorlevel) {
    if (g_exit_hook != nullptr) {
        g_exit_hook(errorlevel);
    }
    std::fflush(nullptr);
    _exit(errorlevel);
}

void od_set_exit_hook(void (*hook)(int errorlevel)) {
    g_exit_hook = hook;
}

void od_init() {
    if (od_control.config_support && !door_read_config(od_control.config_file)) {
        std::fputs("Unable to access configuration file.\n", stderr);
        door_end_process(1);
    }
    door_open_log();
    if (door_link() == nullptr) {
        door_install_link(door_make_stdio_link());
    }
    door_release_break_keys();
    door_install_signals();
    door_start_clocks();
    od_control.od_error = ERR_NONE;
}

void door_exit_for(const char* reason, int errorlevel) {
    if (!g_exiting) {
        std::snprintf(g_exit_reason, sizeof g_exit_reason, "%s", reason);
    }
    od_exit(errorlevel, false);
}

void od_exit(int errorlevel, bool hangup) {
    (void)hangup; // the host or the BBS drops the line; a door only leaves it
    if (!g_exiting) {
        // Set first: a signal, a time-out or an od_exit inside the function must
        // not run it a second time.
        g_exiting = true;
        g_exit_started_ms = door_now_ms();
        judge_the_end(errorlevel);
        if (od_control.before_exit != nullptr) {
            od_control.before_exit();
        }
    }
    // Before the caller's last output is waited for: a process stuck there and
    // ended by a second signal has told how it ended.
    log_the_end(errorlevel);
    // After everything the visit printed, however it ended; within the bounded
    // wait below.
    door_send_terminal_reset();
    drain_for_exit();
    if (Link* link = door_link()) {
        link->suspend();
    }
    door_close_log();
    door_end_process(errorlevel);
}

void od_reset_for_tests() {
    door_install_link(nullptr);
    door_reset_control();
    door_reset_output();
    door_reset_keyboard();
    door_reset_kernel();
    door_close_log();
    g_exiting = false;
    g_exit_started_ms = 0;
    g_exit_reason[0] = '\0';
    g_ending[0] = '\0';
    g_first_errorlevel = 0;
}
