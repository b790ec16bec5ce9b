// The game's draws: every bound is inclusive, and degenerate bounds behave.
#include <gtest/gtest.h>

#include <set>

#include "igm_sdk/screen/dice.h"
#include "platform/random15.h"

using namespace kelvora;

namespace {

// Draws in loops from a fixed seed, so every run checks the same sequence. Sets gather the
// results, which proves that both ends of a range turn up as well as that nothing falls outside
// it.
TEST(Dice, BoundsAreInclusive) {
    seed_random15(1234);
    std::set<int> ones;
    std::set<int> sixes;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(g_rand(0), 0);
        EXPECT_EQ(l_rand(0), 0);
        ones.insert(g_rand(1));
        sixes.insert(g_rand(6));
    }
    EXPECT_EQ(ones, (std::set<int>{0, 1}));
    EXPECT_EQ(sixes, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(Dice, NegativeBoundsAndWideRanges) {
    seed_random15(99);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(g_rand(-3), -3);
        // The widest bound of its type: an inclusive range worked out as bound + 1 in that type
        // would overflow.
        const int16_t wide = g_rand(32767);
        EXPECT_GE(wide, 0);
        const int32_t large = l_rand(2147483647);
        EXPECT_GE(large, 0);
    }
}

TEST(Dice, DieRollSumsSignedDraws) {
    seed_random15(7);
    for (int i = 0; i < 500; ++i) {
        // Two dice of -4 to 0 each.
        const int down = DieRoll(-2, 4);
        EXPECT_GE(down, -8);
        EXPECT_LE(down, 0);
        EXPECT_EQ(DieRoll(0, 6), 0);
        const int up = DieRoll(3, 6);
        EXPECT_GE(up, 0);
        EXPECT_LE(up, 18);
    }
}

} // namespace
