// The session's beginning and end: od_init (configuration, log, link, clocks),
// the one exit path od_exit with its before-exit function run exactly once, the
// exit hook for tests and the reset that puts the toolkit back for the next test.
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

} // namespace

bool door_exiting() {
    return g_exiting;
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

void od_exit(int errorlevel, bool hangup) {
    (void)hangup; // the host or the BBS drops the line; a door only leaves it
    if (!g_exiting) {
        // Set first: a signal, a time-out or an od_exit inside the function must
        // not run it a second time.
        g_exiting = true;
        if (od_control.before_exit != nullptr) {
            od_control.before_exit();
        }
    }
    door_flush();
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
}
