// Two callers in the arena, one of them up to no good: a handle that shows like
// the other's is refused, a notice typed as an action command goes nowhere, a
// page answered with the other's handle reaches that caller, and the longest chat
// line from the longest handle arrives whole; the bytes that open a sequence on
// an 8-bit terminal, typed into a handle, a whisper, a page and a telegram, never
// reach the other caller while the CP437 letters do; a handle with a lone
// back-quote garbles no line, and a 20-character handle comes whole.
#include <gtest/gtest.h>

#include <string>

#include "door/sequence_bytes.h"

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

    std::unique_ptr<PtySession> arrive(int node) { return arrive_at_menu(realm, node); }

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

    // Node 2 goes into the arena under its own name; node 1, at the realm menu,
    // is told in a window.
    void second_in_arena(PtySession& first, PtySession& second) {
        ask_for_handle(second, "");
        settle_in(second, "Lady Rowena");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(dismiss(first, "Lady Rowena has entered the Arena of Warriors!"))
            << first.screen_text();
    }

    // One message line in the entry window titled title, then the blank line
    // that ends the entry.
    static void enter_message(PtySession& visit, const std::string& title,
                              const std::string& line) {
        ASSERT_TRUE(visit.wait_for(title, kAcrossNodes)) << visit.screen_text();
        visit.send(line + "\r");
        visit.send("\r");
        ASSERT_TRUE(wait_gone(visit, title.c_str())) << visit.screen_text();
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

    // A 20-character handle and a 70-character line fit one slot once the line's
    // colour names are written shorter: all of the line arrives, and the colour
    // name typed at its end colours and never shows.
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

// 0x9B is CSI on a terminal in 8-bit mode: "\x9b2J" would clear the screen of
// every caller a text reached. 0x82 is CP437's e acute.
TEST_F(HostileCallersTest, BytesThatOpenATerminalSequenceNeverReachTheOtherCaller) {
    std::unique_ptr<PtySession> first = arrive(1);
    std::unique_ptr<PtySession> second = arrive(2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    second_in_arena(*first, *second);
    ASSERT_FALSE(HasFailure());
    const size_t watched = second->output().size();

    ask_for_handle(*first, "Ren\x82\x9b"
                           "5m");
    settle_in(*first, "Ren\u00e9" // as the terminal draws it
                      "5m");
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(wait_printed(*second,
                             "Ren\x82"
                             "5m has entered the Arena of Warriors!",
                             watched))
        << printed(*second, watched);

    answer(*first, "/W", "Whisper to who?", "2\r");
    enter_message(*first, "Private Whisper to Node 2.", "Caf\x82\x9b[2J au lait");
    EXPECT_TRUE(wait_printed(*second,
                             "Ren\x82"
                             "5m : Caf\x82[2J au lait",
                             watched))
        << printed(*second, watched);

    answer(*first, "/P", "Page which node", "2\r");
    answer(*first, "", "Send a personal page (y / N) ?:", "y");
    enter_message(*first, "Personal Page to Node 2.",
                  "\x9d"
                  "0;Bonjour \x82t\x82\x9c");
    EXPECT_TRUE(wait_printed(*second,
                             "Ren\x82"
                             "5m : 0;Bonjour \x82t\x82\x9c",
                             watched))
        << printed(*second, watched);

    first->send("/E");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
    ASSERT_TRUE(press(*first, "T", "Send a Telegram to which node")) << first->screen_text();
    first->send("2\r");
    enter_message(*first, "Telegram to Node 2.", "\x90q\x9e\x9f\x98 arriv\x82\x9b");
    EXPECT_TRUE(wait_printed(*second, "Sir Galahad : q arriv\x82", watched))
        << printed(*second, watched);

    for (const char byte : kSequenceOpeners) {
        EXPECT_EQ(second->output().find(byte, watched), std::string::npos)
            << "byte " << std::hex << (byte & 0xFF) << "\n"
            << printed(*second, watched);
    }
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
    second->send("/E");
    ASSERT_TRUE(second->wait_for(kRealmMenuLastLine, kAcrossNodes)) << second->screen_text();
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
}

// "V`0ic" once showed on other screens as "VDark Greenhas entered the Arena of
// Warriors!", and a handle of 11 characters or more was cut in a whisper notice.
TEST_F(HostileCallersTest, HandlesKeepTheLinesTheyAreShownInWhole) {
    std::unique_ptr<PtySession> first = arrive(1);
    std::unique_ptr<PtySession> second = arrive(2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    second_in_arena(*first, *second);
    ASSERT_FALSE(HasFailure());
    const size_t watched = second->output().size();

    ask_for_handle(*first, "V`0ic");
    settle_in(*first, "V0ic");
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(wait_printed(*second, "V0ic has entered the Arena of Warriors!", watched))
        << printed(*second, watched);
    first->send("Hello all\r");
    EXPECT_TRUE(wait_printed(*second, "V0ic : Hello all", watched)) << printed(*second, watched);

    const std::string knight = "Sir Lancelot du Lake"; // 20 characters
    answer(*first, "/H", "Enter your new arena handle: ", knight + "\r");
    EXPECT_TRUE(wait_printed(*second, "V0ic is now known as " + knight + ".", watched))
        << printed(*second, watched);
    answer(*first, "/W", "Whisper to who?", "lady rowena\r");
    enter_message(*first, "Private Whisper to Node 2.", "Psst");
    EXPECT_TRUE(wait_printed(
        *second, "...Shhhh..." + knight + " whispered the following to you from node 1.\n\r",
        watched))
        << printed(*second, watched);
    EXPECT_TRUE(wait_printed(*second, knight + " : Psst\n\r", watched))
        << printed(*second, watched);
    EXPECT_FALSE(was_printed(*second, "Dark Green", watched)) << printed(*second, watched);

    first->send("/E");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
    second->send("/E");
    ASSERT_TRUE(second->wait_for(kRealmMenuLastLine, kAcrossNodes)) << second->screen_text();
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
}

} // namespace
} // namespace kelvora::e2e
