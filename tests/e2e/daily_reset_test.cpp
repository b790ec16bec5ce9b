// The day's resurrections: a caller who used them up and comes back on the same
// host day still has none left; on the next host day the count starts again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/warrior.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";

struct ResetCase {
    const char* name;
    int days_since_reset; // how far the host's day has moved since the last visit here
    int resurrections_after;
};

class DailyResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(DailyResetTest, ResurrectionsFollowTheHostDay) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    const std::optional<StoredWarrior> stored = realm.read_warrior(0);
    ASSERT_TRUE(stored);
    // The inventory record as an earlier visit on some day left it.
    PlayerRecord rec = stored->rec;
    reset_inventory(rec, "A lonely warrior.");
    rec.resurrections = 3;
    rec.last_reset_day = static_cast<int16_t>(rec.stat_day - GetParam().days_since_reset);
    uint8_t bytes[kInventoryRecordSize];
    encode_inventory_record(rec, bytes);
    std::ofstream(realm.door_file("PLAYERS.INV"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);

    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->wait_for(kMenuLastLine)) << visit->screen_text();
    EXPECT_EQ(quit(*visit), 0);
    const std::optional<StoredWarrior> after = realm.read_warrior(0);
    ASSERT_TRUE(after && after->has_inventory);
    EXPECT_EQ(after->rec.resurrections, GetParam().resurrections_after);
    EXPECT_EQ(after->rec.last_reset_day, after->rec.stat_day);
}

INSTANTIATE_TEST_SUITE_P(Days, DailyResetTest,
                         ::testing::Values(ResetCase{"SameHostDay", 0, 3},
                                           ResetCase{"NextHostDay", 1, 0}),
                         [](const ::testing::TestParamInfo<ResetCase>& test_case) {
                             return test_case.param.name;
                         });

} // namespace
} // namespace kelvora::e2e
