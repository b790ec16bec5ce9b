// The Arena of Warriors and telegrams as callers on two nodes meet them: entering
// under a handle, chat lines with and without the echo, a blow struck by node
// number, a handle already taken and a new one, leaving, a plain terminal in the
// arena, a telegram sent from the realm menu to a caller idling there, and a
// whisper to a Kelvoran.
//
// Lines shown in the arena are mostly read from what the program printed, with its
// escape sequences left out, so that a line is found even after the arena has
// scrolled it away; screens and windows are read from the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena_visit.h"
#include "igm_sdk/store/record_codec.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kHandlePrompt = "Enter the handle you want to use in the arena :";
constexpr const char* kStatusBar = "Use /? for a menu of commands.";
constexpr const char* kNoticeTitle = "Incoming Inter-IGM Announcement";

// From the realm menu through the arena's art and its pause to the handle
// prompt; on a graphics terminal the field at row 9, column 50 holds the
// warrior's name. typed replaces it (the field's first key clears it); empty
// keeps it.
void ask_for_handle(PtySession& visit, const char* warrior, const std::string& typed,
                    bool graphics = true) {
    ASSERT_TRUE(press_slow(visit, "H", kPausePrompt)) << visit.screen_text();
    if (graphics) {
        // A plain terminal is sent a form feed, which libvterm does not clear on.
        EXPECT_FALSE(shows(visit, kRealmMenuLastLine)) << "the art did not replace the menu\n"
                                                       << visit.screen_text();
    }
    visit.send(" ");
    ASSERT_TRUE(visit.wait_for(kHandlePrompt, kAcrossNodes)) << visit.screen_text();
    if (graphics) {
        ASSERT_TRUE(visit.wait_for(warrior)) << visit.screen_text();
        EXPECT_EQ(visit.column_of(8, warrior), 49) << visit.screen_text();
    }
    visit.send(typed + "\r");
}

// The on-line list shown on entry, with this caller's handle, and its pause;
// then the status bar across the top row of a graphics screen.
void settle_in(PtySession& visit, const std::string& handle, bool graphics = true) {
    ASSERT_TRUE(visit.wait_for("(In the Arena as " + handle + ")", kAcrossNodes))
        << visit.screen_text();
    EXPECT_TRUE(shows(visit, kOnLineListTitle)) << visit.screen_text();
    ASSERT_TRUE(visit.wait_for(kPausePrompt)) << visit.screen_text();
    visit.send(" ");
    if (!graphics) {
        return;
    }
    ASSERT_TRUE(wait_gone(visit, kOnLineListTitle)) << visit.screen_text();
    ASSERT_TRUE(visit.wait_for(kStatusBar)) << visit.screen_text();
    EXPECT_EQ(visit.column_of(0, kStatusBar), 23) << visit.screen_text();
    EXPECT_EQ(visit.cell(0, 0).attribute, 0x72);  // dark green on white
    EXPECT_EQ(visit.cell(0, 23).attribute, 0x71); // dark blue on white
}

// Node 1 holds account 0 (Sir Galahad), node 2 account 1 (Lady Rowena).
class ArenaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        realm = std::make_unique<RealmFixture>(options);
        ASSERT_TRUE(realm->ready()) << realm->setup_log();
    }

    std::unique_ptr<PtySession> arrive(int node) { return arrive_at_menu(*realm, node); }

    // Both callers at the realm menu, node 1's notice of node 2's arrival dismissed.
    void arrive_both() {
        first = arrive(1);
        second = arrive(2);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    }

    // Node 2, at the realm menu, is told node 1 went into the arena as handle.
    void second_hears_first_enter(const std::string& handle) {
        const std::string notice = handle + " has entered the Arena of Warriors!";
        ASSERT_TRUE(dismiss(*second, notice.c_str())) << second->screen_text();
    }

    // Node 1 enters under its own name, then node 2 under its own.
    void both_enter() {
        arrive_both();
        ask_for_handle(*first, "Sir Galahad", "");
        settle_in(*first, "Sir Galahad");
        ASSERT_FALSE(HasFailure());
        second_hears_first_enter("Sir Galahad");
        ask_for_handle(*second, "Lady Rowena", "");
        settle_in(*second, "Lady Rowena");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(wait_printed(*first, "Lady Rowena has entered the Arena of Warriors!"))
            << printed(*first);
    }

    // /E: back at the realm menu with the arena marker gone.
    void leave_arena(PtySession& visit, int node) {
        visit.send("/E");
        ASSERT_TRUE(visit.wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit.screen_text();
        EXPECT_FALSE(path_exists(realm->door_file("INCHAT." + std::to_string(node))));
    }

    // Sets account's hit points in PLAYER.DAT, as the host game would have left them.
    void store_hit_points(int account, int16_t hit_points) {
        std::optional<StoredWarrior> warrior = realm->read_warrior(account);
        ASSERT_TRUE(warrior);
        warrior->rec.hit_max = hit_points;
        warrior->rec.hit_points = hit_points;
        ASSERT_TRUE(realm->store_warrior(account, warrior->rec));
    }

    RealmOptions options{8, 2, false};
    std::unique_ptr<RealmFixture> realm;
    std::unique_ptr<PtySession> first;
    std::unique_ptr<PtySession> second;
};

TEST_F(ArenaTest, ChatLinesReachTheOtherNodeAndComeBackOnlyWithTheEcho) {
    both_enter();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(path_exists(realm->door_file("INCHAT.1")));

    first->send("Hail, Rowena!\r");
    EXPECT_TRUE(wait_printed(*second, "Sir Galahad : Hail, Rowena!\n\r")) << printed(*second);
    EXPECT_TRUE(wait_printed(*first, "Sir Galahad : Hail, Rowena!"))
        << "the echo did not bring the line back\n"
        << printed(*first);
    EXPECT_FALSE(shows(*first, "Send:")) << "the Send: row stayed\n" << first->screen_text();

    first->send("/T");
    ASSERT_TRUE(wait_printed(*first, "Your chat echo is now turned Off.")) << printed(*first);
    const size_t echo_off = first->output().size();
    first->send("Quietly now\r");
    // Started with x and rubbed out: only blanks are left, which are not sent.
    first->send("x\b      \r");
    first->send("Last word\r");
    ASSERT_TRUE(wait_printed(*second, "Sir Galahad : Last word")) << printed(*second);
    EXPECT_TRUE(was_printed(*second, "Sir Galahad : Quietly now")) << printed(*second);
    EXPECT_FALSE(was_printed(*second, "Sir Galahad :  ")) << "a line of blanks was sent\n"
                                                          << printed(*second);
    // Node 2's answer is queued behind anything node 1 sent itself, so by the
    // time it shows an echo would have shown as well.
    second->send("Heard you\r");
    ASSERT_TRUE(wait_printed(*first, "Lady Rowena : Heard you")) << printed(*first);
    EXPECT_FALSE(was_printed(*first, " : Quietly now", echo_off)) << printed(*first, echo_off);
    EXPECT_FALSE(was_printed(*first, " : Last word", echo_off)) << printed(*first, echo_off);

    leave_arena(*second, 2);
    EXPECT_TRUE(wait_printed(*first, "Lady Rowena has left the Arena of Warriors!"))
        << printed(*first);
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
    EXPECT_TRUE(wait_printed(*first, "Lady Rowena has departed")) << printed(*first);
    leave_arena(*first, 1);
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
}

TEST_F(ArenaTest, AttackByNodeNumberLowersTheTargetsStoredHitPoints) {
    // Enough hit points that even a power move (at most 120 here) cannot kill.
    store_hit_points(1, 500);
    ASSERT_FALSE(HasFailure());
    both_enter();
    ASSERT_FALSE(HasFailure());

    const size_t from = first->output().size();
    first->send("/A");
    ASSERT_TRUE(wait_printed(*first, "Attack who? Enter handle, node (#), (L)ist or (Q)uit?:"))
        << printed(*first);
    first->send("2\r");
    const std::string hit = "You hit Lady Rowena for ";
    ASSERT_TRUE(wait_printed(*first, hit, from)) << printed(*first, from);
    const std::string said = printed(*first, from);
    const int damage = std::atoi(said.c_str() + said.find(hit) + hit.size());
    ASSERT_GT(damage, 0) << said;

    // A plain blow or a power move: either way the same damage, told privately,
    // and the arena's line besides.
    EXPECT_TRUE(wait_printed(*second, "you for " + std::to_string(damage) + " damage!"))
        << printed(*second);
    EXPECT_TRUE(wait_printed(*second, "Sir Galahad attacked Lady Rowena.")) << printed(*second);

    leave_arena(*second, 2);
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
    const std::optional<StoredWarrior> after = realm->read_warrior(1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rec.hit_points, 500 - damage);
    EXPECT_EQ(after->rec.dead, 0);
}

TEST_F(ArenaTest, HandleInUseFallsBackToTheWarriorsNameAndSlashHChangesIt) {
    arrive_both();
    ask_for_handle(*first, "Sir Galahad", "Grey Wolf");
    settle_in(*first, "Grey Wolf");
    ASSERT_FALSE(HasFailure());
    second_hears_first_enter("Grey Wolf");

    ask_for_handle(*second, "Lady Rowena", "grey wolf");
    ASSERT_TRUE(second->wait_for("grey wolf is already in use on node 1.", kAcrossNodes))
        << second->screen_text();
    EXPECT_TRUE(second->wait_for("For now, your handle will be Lady Rowena."))
        << second->screen_text();
    EXPECT_TRUE(shows(*second, "You may change your handle with /H inside of the arena."))
        << second->screen_text();
    ASSERT_TRUE(second->wait_for(kPausePrompt)) << second->screen_text();
    second->send(" ");
    settle_in(*second, "Lady Rowena");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(wait_printed(*first, "Lady Rowena has entered the Arena of Warriors!"))
        << printed(*first);

    second->send("/H");
    ASSERT_TRUE(wait_printed(*second, "Enter your new arena handle: ")) << printed(*second);
    second->send("Rowan\r");
    EXPECT_TRUE(wait_printed(*first, "Lady Rowena is now known as Rowan.")) << printed(*first);
    const std::optional<std::string> marker = read_file(realm->door_file("INCHAT.2"));
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->size(), 21u);
    EXPECT_STREQ(marker->c_str(), "Rowan");
    second->send("Call me Rowan\r");
    EXPECT_TRUE(wait_printed(*first, "Rowan : Call me Rowan")) << printed(*first);

    leave_arena(*second, 2);
    EXPECT_TRUE(wait_printed(*first, "Rowan has left the Arena of Warriors!")) << printed(*first);
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
}

TEST_F(ArenaTest, PlainCallerChatsAndReadsTheHelpListButCannotScroll) {
    ASSERT_TRUE(realm->make_plain_caller(2));
    arrive_both();
    ask_for_handle(*first, "Sir Galahad", "");
    settle_in(*first, "Sir Galahad");
    ASSERT_FALSE(HasFailure());
    second_hears_first_enter("Sir Galahad");
    // The plain prompt starts empty: the caller types the handle.
    ask_for_handle(*second, "Lady Rowena", "Lady Rowena", false);
    settle_in(*second, "Lady Rowena", false);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(wait_printed(*first, "Lady Rowena has entered the Arena of Warriors!"))
        << printed(*first);

    // Neither 2 nor space starts a chat line: the slash after them is a command.
    const size_t from = second->output().size();
    second->send("2 /?");
    ASSERT_TRUE(second->wait_for("Chat Help:", kAcrossNodes)) << second->screen_text();
    EXPECT_TRUE(second->wait_for("     <Spacebar> will scroll screen")) << second->screen_text();
    for (const char* line : {"     \\ - Perform Actiona!", "     /A - Attack!",
                             "     /E - Exit the Arena", "     /? - Display Help"}) {
        EXPECT_TRUE(shows(*second, line)) << line << "\n" << second->screen_text();
    }
    EXPECT_FALSE(was_printed(*second, "Send:", from)) << printed(*second, from);

    second->send("Plainly spoken\r");
    EXPECT_TRUE(wait_printed(*first, "Lady Rowena : Plainly spoken")) << printed(*first);
    first->send("Plainly heard\r");
    EXPECT_TRUE(second->wait_for("Sir Galahad : Plainly heard", kAcrossNodes))
        << second->screen_text();
    EXPECT_EQ(second->output().find('\x1b', from), std::string::npos)
        << "a plain terminal was sent escape sequences";
}

// Telegrams are sent from the realm menu, between the same two callers.
class TelegramTest : public ArenaTest {};

TEST_F(TelegramTest, ListFirstThenTheLineReachesACallerAtTheRealmMenu) {
    constexpr const char* kQuestion = "Send a Telegram to which node (#), (L)ist or (Q)uit?";
    arrive_both();
    ASSERT_TRUE(press(*first, "T", kQuestion)) << first->screen_text();
    first->send("l\r");
    ASSERT_TRUE(first->wait_for(kOnLineListTitle, kAcrossNodes)) << first->screen_text();
    EXPECT_TRUE(first->wait_for("Lady Rowena at Kelvora's Arena of Warriors"))
        << first->screen_text();
    // Asked again, over the list.
    EXPECT_TRUE(first->wait_for(kQuestion)) << first->screen_text();
    first->send("2\r");
    ASSERT_TRUE(first->wait_for("Telegram to Node 2. Blank line to quit.", kAcrossNodes))
        << first->screen_text();
    first->send("Meet me at the inn\r\r");
    // Back at the menu as it was before the list.
    EXPECT_TRUE(wait_gone(*first, kOnLineListTitle)) << first->screen_text();
    EXPECT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();

    ASSERT_TRUE(second->wait_for(kNoticeTitle, kAcrossNodes)) << second->screen_text();
    EXPECT_TRUE(second->wait_for("Sir Galahad : Meet me at the inn")) << second->screen_text();
    EXPECT_TRUE(dismiss(*second, kNoticeTitle)) << second->screen_text();
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
}

// One caller on a one-node realm with one Kelvoran about.
class ArenaKelvoranTest : public ArenaTest {
  protected:
    ArenaKelvoranTest() { options = RealmOptions{8, 1, false, 1}; }
};

TEST_F(ArenaKelvoranTest, WhisperingToAKelvoranIsRefusedAndAskedAgain) {
    first = realm->start_visit(1);
    // The new Kelvoran is announced to every node, this one too, before the menu.
    ASSERT_TRUE(dismiss(*first, "You might want to find your way to the Arena of Warriors!"))
        << first->screen_text();
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
    ask_for_handle(*first, "Sir Galahad", "");
    const std::string kelvoran = "Kelvoran : ";
    const std::string where = " at Kelvora's Arena of Warriors.";
    ASSERT_TRUE(first->wait_for(where, kAcrossNodes)) << first->screen_text();
    std::string name;
    for (const std::string& row : first->rows()) {
        const size_t at = row.find(kelvoran);
        const size_t end = row.find(where);
        if (at != std::string::npos && end != std::string::npos) {
            name = row.substr(at + kelvoran.size(), end - at - kelvoran.size());
        }
    }
    ASSERT_FALSE(name.empty()) << first->screen_text();
    settle_in(*first, "Sir Galahad");
    ASSERT_FALSE(HasFailure());

    const std::string question = "Whisper to who? Enter handle, node (#), (L)ist or (Q)uit)?:";
    const size_t from = first->output().size();
    first->send("/W");
    ASSERT_TRUE(wait_printed(*first, question, from)) << printed(*first, from);
    first->send(name + "\r");
    const size_t refused = first->output().size();
    ASSERT_TRUE(wait_printed(*first, "Whispering to " + name + " would be silly!", from))
        << printed(*first, from);
    ASSERT_TRUE(wait_printed(*first, kPausePrompt, refused)) << printed(*first, refused);
    const size_t paused = first->output().size();
    first->send(" ");
    EXPECT_TRUE(wait_printed(*first, question, paused)) << printed(*first, paused);
    first->send("q\r");
    leave_arena(*first, 1);
    EXPECT_FALSE(was_printed(*first, "Private Whisper to Node", from)) << printed(*first, from);
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
}

} // namespace
} // namespace kelvora::e2e
