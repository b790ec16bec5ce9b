// The 15-bit generator: its range, and KELVORA_SEED taking the place of the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/random15.h"

namespace {

// Draws sequences from random15 and compares them or measures their spread. The generator's state
// is shared by the whole process, so each test seeds it before drawing. The fixture clears
// KELVORA_SEED around every test, because a value set outside would replace the seeds given here.
std::vector<int> draws(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(random15());
    }
    return values;
}

class Random15 : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("KELVORA_SEED"); }
    void TearDown() override { unsetenv("KELVORA_SEED"); }
};

TEST_F(Random15, CoversFifteenBitsAndNoMore) {
    seed_random15(12345);
    int low = 32767;
    int high = 0;
    int same_parity_as_before = 0;
    int previous = -1;
    for (const int value : draws(100000)) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        low = value < low ? value : low;
        high = value > high ? value : high;
        // Counts neighbours whose lowest bits agree; the first draw has no neighbour, which
        // previous = -1 marks.
        same_parity_as_before += previous >= 0 && (value & 1) == (previous & 1);
        previous = value;
    }
    // About 49 of 100000 draws should fall in the lowest 16 of 32768 values, so missing them all
    // is practically impossible.
    EXPECT_LT(low, 16);
    EXPECT_GT(high, 32767 - 16);
    // The low bits of a power-of-two congruential state merely alternate; the
    // result must come from the high bits.
    EXPECT_GT(same_parity_as_before, 45000);
    EXPECT_LT(same_parity_as_before, 55000);
}

TEST_F(Random15, SameSeedSameSequenceOtherSeedOtherSequence) {
    seed_random15(7);
    const std::vector<int> first = draws(20);
    seed_random15(7);
    EXPECT_EQ(draws(20), first);
    seed_random15(8);
    EXPECT_NE(draws(20), first);
}

TEST_F(Random15, EnvironmentSeedOverridesTheProgramsSeed) {
    setenv("KELVORA_SEED", "4242", 1);
    seed_random15(1);
    const std::vector<int> first = draws(20);
    seed_random15(99999);
    EXPECT_EQ(draws(20), first);
    unsetenv("KELVORA_SEED");
    seed_random15(4242);
    EXPECT_EQ(draws(20), first);
}

TEST_F(Random15, EnvironmentSeedThatIsNoNumberIsIgnored) {
    // Begins with digits on purpose: reading it as 12 would give another sequence than seed 5.
    setenv("KELVORA_SEED", "12abc", 1);
    seed_random15(5);
    const std::vector<int> with_bad_seed = draws(20);
    unsetenv("KELVORA_SEED");
    seed_random15(5);
    EXPECT_EQ(draws(20), with_bad_seed);
}

} // namespace
