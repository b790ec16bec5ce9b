// The toolkit's periodic work: taking the caller's input, the signals that end a
// session (hang-up, the sysop's SIGTERM), the time limit counting down in real
// time with its warnings, the inactivity time-out, the clock and the carrier test.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "door/od.h"
#include "door/runtime.h"

namespace {

// While a child program runs the parent only waits for it: a second signal then
// means nothing is stuck here.
volatile sig_atomic_t g_child_running = 0;

int64_t (*g_clock)() = nullptr;

// The time limit: minutes_at_base were left at base_ms; published is what the
// kernel last wrote into od_control.user_timelimit, so an assignment by the
// program is seen and the count starts again from the new value.
struct TimeLimit {
    bool running = false;
    int64_t base_ms = 0;
    int minutes_at_base = 0;
    int published = 0;
    int warned_at = INT_MAX; // the last warning given, in minutes
};
TimeLimit g_limit;

// The inactivity warning belongs to one stretch of silence: the time of the key
// that began it.
bool g_inactivity_warned = false;
int64_t g_inactivity_warned_for = 0;

// Minutes left at which the caller is warned.
constexpr int kTimeWarnings[] = {5, 3, 2, 1};

constexpr int64_t kMinuteMs = 60000;

// A second signal while the first still waits for the kernel, some time later,
// means the process is stuck (or its exit path is): it ends the default way, the
// terminal given back first. One that follows at once is the same news twice: a
// dropped line is told by the kernel and by the host that started the program.
constexpr int64_t kRepeatMeansStuckNs = 1500000000;

struct PendingSignal {
    volatile sig_atomic_t pending = 0;
    int64_t since_ns = 0; // written by the handler only
};
PendingSignal g_hang_up_signal;
PendingSignal g_terminate_signal;

void end_at_once(int signal_number) {
    door_restore_terminal_from_signal();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// The handlers' common part; clock_gettime is safe in a signal handler.
void note_signal(PendingSignal& signal, int signal_number) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t now_ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (signal.pending && !g_child_running && now_ns - signal.since_ns >= kRepeatMeansStuckNs) {
        end_at_once(signal_number);
    }
    if (!signal.pending) {
        signal.since_ns = now_ns;
    }
    signal.pending = 1;
}

void on_hang_up(int signal_number) {
    note_signal(g_hang_up_signal, signal_number);
}

void on_terminate(int signal_number) {
    note_signal(g_terminate_signal, signal_number);
}

const char* plural(int count) {
    return count == 1 ? "" : "s";
}

void check_time_limit(int64_t now) {
    if (!g_limit.running || od_control.local_mode) {
        return;
    }
    if (od_control.user_timelimit != g_limit.published) {
        g_limit.base_ms = now;
        g_limit.minutes_at_base = od_control.user_timelimit;
        if (od_control.user_timelimit > g_limit.warned_at) {
            g_limit.warned_at = INT_MAX;
        }
    }
    const int64_t left_ms = g_limit.minutes_at_base * kMinuteMs - (now - g_limit.base_ms);
    const int minutes = left_ms <= 0 ? 0 : static_cast<int>((left_ms + kMinuteMs - 1) / kMinuteMs);
    od_control.user_timelimit = minutes;
    g_limit.published = minutes;
    if (left_ms <= 0) {
        door_show_notice("Your time limit for this session has run out.", true);
        door_exit_for("time limit used up", OD_ERRORLEVEL_TIMEOUT);
    }
    int due = INT_MAX;
    for (int warning : kTimeWarnings) {
        if (left_ms <= warning * kMinuteMs) {
            due = warning;
        }
    }
    if (due < g_limit.warned_at) {
        g_limit.warned_at = due;
        char text[80];
        std::snprintf(text, sizeof text, "You have %d minute%s left in this session.", minutes,
                      plural(minutes));
        door_show_notice(text, false);
    }
}

void check_inactivity(int64_t now) {
    const int64_t timeout_ms = static_cast<int64_t>(od_control.inactivity_timeout) * 1000;
    if (!g_limit.running || od_control.local_mode || timeout_ms <= 0) {
        return;
    }
    const int64_t last_key = door_last_key_ms();
    const int64_t idle = now - last_key;
    if (idle >= timeout_ms) {
        char text[80];
        std::snprintf(text, sizeof text, "No key was pressed for %d second%s; the session ends.",
                      od_control.inactivity_timeout, plural(od_control.inactivity_timeout));
        door_show_notice(text, true);
        std::snprintf(text, sizeof text, "no key for %d seconds", od_control.inactivity_timeout);
        door_exit_for(text, OD_ERRORLEVEL_INACTIVITY);
    }
    // The warning comes half a minute before the end, or half-way for short limits.
    const int64_t warn_before = timeout_ms / 2 < 30000 ? timeout_ms / 2 : 30000;
    if (g_inactivity_warned && g_inactivity_warned_for == last_key) {
        return;
    }
    if (idle >= timeout_ms - warn_before) {
        g_inactivity_warned = true;
        g_inactivity_warned_for = last_key;
        const int seconds = static_cast<int>((timeout_ms - idle + 999) / 1000);
        char text[96];
        std::snprintf(text, sizeof text,
                      "Are you still there? The session ends in %d second%s without a key.",
                      seconds, plural(seconds));
        door_show_notice(text, false);
    }
}

// A caller who has read nothing of what waits for the inactivity time-out is gone
// as surely as one who typed nothing; there is no telling them. What waits in the
// kernel counts: a socket's buffers hold megabytes before the backlog begins.
void check_reading(int64_t now) {
    const int64_t timeout_ms = static_cast<int64_t>(od_control.inactivity_timeout) * 1000;
    Link* link = door_link();
    if (!g_limit.running || od_control.local_mode || timeout_ms <= 0 || link == nullptr) {
        return;
    }
    // The cheap answer may be up to a look old; a caller is ended on a fresh one.
    if (link->unread_ms(now, false) >= timeout_ms && link->unread_ms(now, true) >= timeout_ms) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "the caller read nothing for %d seconds",
                      od_control.inactivity_timeout);
        door_exit_for(reason, OD_ERRORLEVEL_INACTIVITY);
    }
}

} // namespace

int64_t door_now_ms() {
    if (g_clock != nullptr) {
        return g_clock();
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void od_set_clock(int64_t (*now_ms)()) {
    g_clock = now_ms;
}

void door_install_signals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in poll wakes up at once and the kernel sees the flag.
    action.sa_handler = on_hang_up;
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = on_terminate;
    sigaction(SIGTERM, &action, nullptr);
    // A write to a dropped caller is a lost carrier, not the end of the process.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
}

void door_start_clocks() {
    const int64_t now = door_now_ms();
    g_limit = TimeLimit{};
    g_limit.running = true;
    g_limit.base_ms = now;
    g_limit.minutes_at_base = od_control.user_timelimit;
    g_limit.published = od_control.user_timelimit;
    g_inactivity_warned = false;
    door_note_activity();
}

int door_pending_signal() {
    return g_hang_up_signal.pending ? SIGHUP : g_terminate_signal.pending ? SIGTERM : 0;
}

void door_set_child_running(bool running) {
    g_child_running = running ? 1 : 0;
}

void door_reset_kernel() {
    door_reset_notice();
    g_child_running = 0;
    g_limit = TimeLimit{};
    g_inactivity_warned = false;
    g_inactivity_warned_for = 0;
    g_hang_up_signal.pending = 0;
    g_terminate_signal.pending = 0;
    g_clock = nullptr;
}

void door_kernel_duties() {
    if (door_exiting()) {
        // The exit path is running: nothing here may start it again.
        return;
    }
    // A signal is taken when it is acted on; one that comes during the exit path
    // only waits, and a second one on top of it ends a stuck process.
    if (g_hang_up_signal.pending) {
        g_hang_up_signal.pending = 0;
        // The line is gone before any read has failed: the exit path must see a
        // caller without carrier.
        door_lose_carrier();
        door_exit_for("carrier lost (hang-up)", OD_ERRORLEVEL_CARRIER);
    }
    if (g_terminate_signal.pending) {
        g_terminate_signal.pending = 0;
        door_exit_for("ended by the sysop (SIGTERM)", OD_ERRORLEVEL_TERMINATED);
    }
    Link* link = door_link();
    if ((link != nullptr && !link->carrier()) || !door_take_input(0)) {
        door_exit_for("carrier lost", OD_ERRORLEVEL_CARRIER);
    }
    const int64_t now = door_now_ms();
    check_time_limit(now);
    check_inactivity(now);
    check_reading(now);
    door_notice_tick(now);
    if (od_control.kernel_function != nullptr) {
        od_control.kernel_function();
    }
}

void od_kernel() {
    door_flush();
    door_kernel_duties();
}

bool od_carrier() {
    if (od_control.baud == 0) {
        od_control.od_error = ERR_NOREMOTE;
        return false;
    }
    const Link* link = door_link();
    return g_hang_up_signal.pending == 0 && !door_carrier_lost() && link != nullptr &&
           link->carrier();
}
