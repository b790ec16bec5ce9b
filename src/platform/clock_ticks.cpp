// The 18.2 Hz tick clock on CLOCK_MONOTONIC: tick k begins at k x 54.925 ms of the
// monotonic clock, so every node's ticks fall at the same rate and waits end on
// boundaries as the PC's did, sleeping in the kernel rather than spinning.
#include "platform/clock_ticks.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace {

constexpr int64_t kTickNanoseconds = 54925000;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr uint16_t kLongestWait = 30000;

struct timespec timespec_of(int64_t ns) {
    struct timespec at = {};
    at.tv_sec = static_cast<time_t>(ns / kNanosecondsPerSecond);
    at.tv_nsec = static_cast<long>(ns % kNanosecondsPerSecond);
    return at;
}

} // namespace

int mswait_tick_boundaries(uint16_t ms) {
    const int clamped = ms > kLongestWait ? kLongestWait : ms;
    const int ticks = clamped <= 10 ? 0 : (clamped - 10) / 55;
    return ticks + 1;
}

int64_t mswait_deadline_ns(int64_t now_ns, uint16_t ms) {
    const int64_t next_boundary = now_ns / kTickNanoseconds + 1;
    return (next_boundary + mswait_tick_boundaries(ms) - 1) * kTickNanoseconds;
}

int64_t monotonic_ns() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

void sleep_until_ns(int64_t deadline_ns) {
    const struct timespec until = timespec_of(deadline_ns);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

void mswait(uint16_t ms) {
    const struct timespec until = timespec_of(mswait_deadline_ns(monotonic_ns(), ms));
    // A signal ends the wait early, as Ctrl-Break did: the toolkit's handlers
    // (hang-up, termination) then get to the exit path without delay.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

void sleep_milliseconds(unsigned ms) {
    const struct timespec until = timespec_of(monotonic_ns() + static_cast<int64_t>(ms) * 1000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

int64_t tick_count() {
    return monotonic_ns() / kTickNanoseconds;
}

void release_time_slice() {
    sched_yield();
}
