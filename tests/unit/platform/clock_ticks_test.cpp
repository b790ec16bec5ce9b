// The tick arithmetic of the millisecond wait, and that a real wait reaches its
// boundary.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock_ticks.h"

namespace {

constexpr int64_t kTick = 54925000; // ns

TEST(Mswait, WaitsTPlusOneBoundaries) {
    const struct {
        uint16_t ms;
        int boundaries;
    } cases[] = {
        {0, 1},   {10, 1},      {11, 1},      {50, 1},      {64, 1},      {65, 2},
        {500, 9}, {30000, 546}, {30001, 546}, {40000, 546}, {65535, 546},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mswait_tick_boundaries(c.ms), c.boundaries) << "mswait(" << c.ms << ")";
    }
}

TEST(Mswait, DeadlineFallsOnTheBoundaryAfterTheStart) {
    const struct {
        int64_t now;
        uint16_t ms;
        int64_t deadline;
    } cases[] = {
        {0, 0, kTick},         // a start on a boundary has passed it
        {kTick - 1, 0, kTick}, // the next tick only, however close
        {kTick, 50, 2 * kTick},
        {5 * kTick + 7, 500, 14 * kTick}, // nine boundaries: 6 .. 14
        {kTick / 2, 40000, 546 * kTick},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mswait_deadline_ns(c.now, c.ms), c.deadline)
            << "now " << c.now << " mswait(" << c.ms << ")";
    }
}

TEST(Mswait, ReturnsNoEarlierThanItsLastBoundary) {
    for (const uint16_t ms : {uint16_t{0}, uint16_t{120}}) {
        const int64_t start = tick_count();
        mswait(ms);
        EXPECT_GE(tick_count(), start + mswait_tick_boundaries(ms)) << "mswait(" << ms << ")";
    }
}

} // namespace
