// The PC's 18.2 Hz clock on CLOCK_MONOTONIC: waits end on tick boundaries, and
// never by spinning.
#pragma once

#include <cstdint>

constexpr double kTickMilliseconds = 54.925;

// Waits T + 1 tick boundaries, T = (ms - 10) / 55 (0 for ms <= 10), ms clamped to
// 30000: mswait(0) and mswait(50) end at the next tick, mswait(500) after nine.
void mswait(uint16_t ms);

// The number of whole ticks since an arbitrary start.
int64_t tick_count();

// Gives the processor to other processes (the multitasker time-slice calls).
void release_time_slice();
