// The PC's 18.2 Hz clock on CLOCK_MONOTONIC: waits end on tick boundaries, and
// never by spinning.
#pragma once

#include <cstdint>

constexpr double kTickMilliseconds = 54.925;

// Waits T + 1 tick boundaries, T = (ms - 10) / 55 (0 for ms <= 10), ms clamped to
// 30000: mswait(0) and mswait(50) end at the next tick, mswait(500) after nine.
void mswait(uint16_t ms);

// The tick arithmetic of mswait, apart from the clock: the number of boundaries
// it waits for (T + 1), and the monotonic time in nanoseconds at which a wait
// begun at now_ns ends (a time exactly on a boundary counts that one as passed).
int mswait_tick_boundaries(uint16_t ms);
int64_t mswait_deadline_ns(int64_t now_ns, uint16_t ms);

// CLOCK_MONOTONIC in nanoseconds, the clock the tick boundaries are counted on.
int64_t monotonic_ns();
// Sleeps until deadline_ns on that clock (a signal ends it early).
void sleep_until_ns(int64_t deadline_ns);

// Sleeps about ms milliseconds, not bound to ticks (the openers' 50 ms waits).
void sleep_milliseconds(unsigned ms);

// The number of whole ticks since an arbitrary start.
int64_t tick_count();

// Gives the processor to other processes (the multitasker time-slice calls).
void release_time_slice();
