// The caller's screen in the colours the program chose: on a terminal whose own
// background is white (xterm's, light themes), a cleared screen and the art's
// resets must still be black, as the program's screens are drawn for.
#include <gtest/gtest.h>

#include <string>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

TEST(ScreenColoursTest, NothingOnTheRealmMenuIsLeftInTheTerminalsOwnBackground) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->wait_for("Q)uit back to L.O.R.D.", 15s)) << visit->screen_text();
    visit->pump(500ms);
    std::string defaults;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            if (visit->default_background(row, col)) {
                defaults += "(" + std::to_string(row + 1) + "," + std::to_string(col + 1) + ")";
            }
        }
    }
    EXPECT_EQ(defaults, "") << visit->screen_text();
    EXPECT_EQ(quit(*visit), 0);
}

} // namespace
} // namespace kelvora::e2e
