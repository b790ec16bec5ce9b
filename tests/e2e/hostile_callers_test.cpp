// Two callers in the arena, one of them up to no good: a handle that shows like
// the other's is refused, a notice typed as an action command goes nowhere, a
// page answered with the other's handle reaches that caller, and a chat line cut
// to its slot shows no half of a colour name.
#include <gtest/gtest.h>

#include <string>

#include "arena_visit.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kHandlePrompt = "Enter the handle you want to use in the arena :";
constexpr const char* kStatusBar = "Use /? for a menu of commands.";

// Node 1 holds account 0 (Sir Galahad), node 2 account 1 (Lady Rowena).
class HostileCallersTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    std::unique_ptr<PtySession> arrive(int node) {
        std::unique_ptr<PtySession> visit = realm.start_visit(node);
        EXPECT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit->screen_text();
        return visit;
    }

    // From the realm menu to the handle prompt, where typed replaces the name.
    static void ask_for_handle(PtySession& visit, const std::string& typed) {
        ASSERT_TRUE(press_slow(visit, "H", kPausePrompt)) << visit.screen_text();
        visit.send(" ");
        ASSERT_TRUE(visit.wait_for(kHandlePrompt, kAcrossNodes)) << visit.screen_text();
        visit.send(typed + "\r");
    }

    // The on-line list shown on entry and its pause, then the status bar.
    static void settle_in(PtySession& visit, const std::string& handle) {
        ASSERT_TRUE(visit.wait_for("(In the Arena as " + handle + ")", kAcrossNodes))
            << visit.screen_text();
        ASSERT_TRUE(visit.wait_for(kPausePrompt)) << visit.screen_text();
        visit.send(" ");
        ASSERT_TRUE(visit.wait_for(kStatusBar, kAcrossNodes)) << visit.screen_text();
    }

    // A prompt of the arena and the answer to it.
    static void answer(PtySession& visit, const char* keys, const std::string& prompt,
                       const std::string& reply) {
        const size_t from = visit.output().size();
        visit.send(keys);
        ASSERT_TRUE(wait_printed(visit, prompt, from)) << printed(visit, from);
        visit.send(reply);
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
};

TEST_F(HostileCallersTest, ForgedHandlesAndNoticesGoNowhereAndAPageFindsAHandle) {
    std::unique_ptr<PtySession> first = arrive(1);
    std::unique_ptr<PtySession> second = arrive(2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    ask_for_handle(*first, "Vic");
    settle_in(*first, "Vic");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*second, "Vic has entered the Arena of Warriors!"))
        << second->screen_text();

    // Vi``c shows as Vic.
    ask_for_handle(*second, "Vi``c");
    ASSERT_TRUE(second->wait_for("Vic is already in use on node 1.", kAcrossNodes))
        << second->screen_text();
    EXPECT_TRUE(second->wait_for("For now, your handle will be Lady Rowena."))
        << second->screen_text();
    ASSERT_TRUE(second->wait_for(kPausePrompt)) << second->screen_text();
    second->send(" ");
    settle_in(*second, "Lady Rowena");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(wait_printed(*first, "Lady Rowena has entered the Arena of Warriors!"))
        << printed(*first);
    const size_t watched = first->output().size();

    // Only the program tells of a death.
    answer(*second, "\\", "Enter the action command", "DEAD!USER\r");
    answer(*second, "", "Enter handle, node", "Vic\r");
    const size_t refused = second->output().size();
    EXPECT_TRUE(wait_printed(*second, "What?!?!", refused)) << printed(*second, refused);

    // The page travels in the same queue behind anything the forgery had sent.
    answer(*second, "/P", "Page which node", "vic\r");
    answer(*second, "", "Send a personal page (y / N) ?:", "n");
    EXPECT_TRUE(
        wait_printed(*first, "Lady Rowena is paging you from the Arena of Warriors!", watched))
        << printed(*first, watched);
    EXPECT_FALSE(was_printed(*first, "has been killed", watched)) << printed(*first, watched);

    // A 20-character handle and a 70-character line do not fit one slot; the
    // cut falls before the colour name at its end.
    answer(*second, "/H", "Enter your new arena handle: ", "Abcdefghijklmnopqrst\r");
    ASSERT_TRUE(wait_printed(*first, "Lady Rowena is now known as Abcdefghijklmnopqrst."))
        << printed(*first);
    const std::string typed(58, 't');
    second->send(typed + "`bright red`");
    EXPECT_TRUE(wait_printed(*first, "Abcdefghijklmnopqrst : " + typed + "\n\r", watched))
        << printed(*first, watched);
    EXPECT_FALSE(was_printed(*first, "bright", watched)) << printed(*first, watched);

    second->send("/E");
    ASSERT_TRUE(second->wait_for(kRealmMenuLastLine, kAcrossNodes)) << second->screen_text();
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
    first->send("/E");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
}

} // namespace
} // namespace kelvora::e2e
