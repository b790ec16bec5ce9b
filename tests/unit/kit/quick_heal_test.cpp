// The quick heal: what it costs, where the gold comes from, how far a short purse
// goes, and what the caller reads.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/quick_heal.h"

using namespace kelvora;

namespace {

// One row of the table: the player's state before QuickHeal, then the state and the screen lines
// expected after it. The initialisers go by position, so a new member needs a value at the same
// place in each row.
struct HealCase {
    const char* name;
    int16_t level, hit_points, hit_max;
    int32_t gold, bank;
    // Afterwards.
    int16_t hit_points_after;
    int32_t gold_after, bank_after;
    // When this is null the healthy message must be the entire screen.
    const char* spent_line; // nullptr: none
    const char* bank_line;  // nullptr: none
};

class QuickHealTest : public ::testing::TestWithParam<HealCase> {
  protected:
    // QuickHeal works on the global player and prints to the door screen, and both outlive a test.
    // Each case therefore starts from a reset door and a zeroed player.
    void SetUp() override {
        od_reset_for_tests();
        od_use_memory_link();
        std::memset(&player, 0, sizeof player);
    }
    void TearDown() override { od_reset_for_tests(); }
};

// The price is level x 10 gold for each missing hit point: level 3 with 60 missing costs 1800. The
// purse pays first and the bank covers the shortfall.
TEST_P(QuickHealTest, PaysAndHeals) {
    const HealCase& c = GetParam();
    player.level = c.level;
    player.hit_points = c.hit_points;
    player.hit_max = c.hit_max;
    player.gold = c.gold;
    player.bank = c.bank;
    QuickHeal();
    EXPECT_EQ(player.hit_points, c.hit_points_after);
    EXPECT_EQ(player.gold, c.gold_after);
    EXPECT_EQ(player.bank, c.bank_after);
    EXPECT_EQ(player.hit_max, c.hit_max);
    const std::string text = od_screen_model().text();
    if (c.spent_line != nullptr) {
        EXPECT_EQ(od_screen_model().row_text(1), c.spent_line) << text;
    } else {
        EXPECT_EQ(text, "You look healthy to me!");
    }
    // Searched for in both directions, so a withdrawal notice in a case that lists none fails too.
    const bool withdrew = text.find("gold was withdrawn from your bank") != std::string::npos;
    EXPECT_EQ(withdrew, c.bank_line != nullptr) << text;
    if (c.bank_line != nullptr) {
        EXPECT_EQ(od_screen_model().row_text(2), c.bank_line);
    }
}

// The price of 1800 less the 1000 in the purse.
const char* const kWithdrew800 = "800 gold was withdrawn from your bank account for the healing.";

// Part payment rounds down: at level 3, 100 + 200 gold buys 300 / 30 = 10 points. At level 1, 5
// gold is under the price of one point, yet it is still taken. A purse of -300 stays as it is, and
// the bank's 100 buys 100 / 20 = 5 points.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuickHealTest,
    ::testing::Values(
        HealCase{"purse pays all", 3, 40, 100, 2000, 0, 100, 200, 0,
                 "You spent 1800 gold to heal 60 hit points. ( 100 of 100).", nullptr},
        HealCase{"purse pays exactly", 3, 40, 100, 1800, 7, 100, 0, 7,
                 "You spent 1800 gold to heal 60 hit points. ( 100 of 100).", nullptr},
        HealCase{"bank pays the rest", 3, 40, 100, 1000, 5000, 100, 0, 4200,
                 "You spent 1800 gold to heal 60 hit points. ( 100 of 100).", kWithdrew800},
        HealCase{"everything buys part", 3, 40, 100, 100, 200, 50, 0, 0,
                 "You spent 300 gold to heal 10 hit points. ( 50 of 100).",
                 "200 gold was withdrawn from your bank account for the healing."},
        HealCase{"the remainder is spent too", 1, 10, 20, 5, 0, 10, 0, 0,
                 "You spent 5 gold to heal 0 hit points. ( 10 of 20).", nullptr},
        HealCase{"full hit points", 3, 100, 100, 2000, 50, 100, 2000, 50, nullptr, nullptr},
        HealCase{"above full", 3, 120, 100, 2000, 50, 120, 2000, 50, nullptr, nullptr},
        HealCase{"level 0 buys nothing", 0, 10, 100, 500, 500, 10, 500, 500,
                 "You spent 0 gold to heal 0 hit points. ( 10 of 100).", nullptr},
        HealCase{"debt pays nothing", 2, 10, 20, -300, 100, 15, -300, 0,
                 "You spent 100 gold to heal 5 hit points. ( 15 of 20).",
                 "100 gold was withdrawn from your bank account for the healing."},
        // 12 x 32767 x 10 and a purse near the top of its range: no wrap.
        HealCase{"huge price", 12, 0, 32767, 2147483647, 2147483647, 32767, 2143551607, 2147483647,
                 "You spent 3932040 gold to heal 32767 hit points. ( 32767 of 32767).", nullptr}),
    [](const ::testing::TestParamInfo<HealCase>& param_info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique:
        // "purse pays all" becomes "purse_pays_all".
        std::string name = param_info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

} // namespace
