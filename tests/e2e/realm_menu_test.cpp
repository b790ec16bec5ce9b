// The realm's main menu as a caller meets it: its entries follow the sibling
// modules installed beside the program, a journey to a sibling hands over the
// documented command line and takes the caller's record back, a death inside a
// sibling ends the visit, and the menu's own keys pause where they should.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "< Press any key to continue >";

class RealmMenuTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    // Installs the stand-in module under a sibling's program file name.
    void install_sibling(const std::string& program_file) {
        const std::string target = std::string(KELVORA_BUILD_DIR) + "/tests/fake_sibling";
        ASSERT_EQ(symlink(target.c_str(), realm.door_file(program_file).c_str()), 0);
    }

    // Drops every line that starts with the keyword and a space, then appends the new setting, so
    // the keyword stands in KELVORA.CFG exactly once. It must run before the visit starts if the
    // program is to find the setting at start-up.
    void set_config(const std::string& keyword, const std::string& value) {
        std::ifstream in(realm.door_file("KELVORA.CFG"));
        std::stringstream kept;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(keyword + " ", 0) != 0) {
                kept << line << "\n";
            }
        }
        kept << keyword << " " << value << "\n";
        // The whole file is already held in kept, so truncating it here loses nothing. The
        // temporary stream is flushed and closed at the end of this statement.
        std::ofstream(realm.door_file("KELVORA.CFG")) << kept.str();
    }

    std::unique_ptr<PtySession> visit_to_menu(const std::vector<std::string>& env = {}) {
        std::unique_ptr<PtySession> visit = realm.start_visit(1, env);
        // A function that returns a value cannot use ASSERT_TRUE, so a failure here is recorded
        // and the session is returned all the same.
        EXPECT_TRUE(visit->wait_for(kMenuLastLine)) << visit->screen_text();
        return visit;
    }

    bool back_at_menu(PtySession& visit) { return visit.wait_for(kMenuLastLine, 5s); }

    // Sends key to the menu and waits until the menu has been drawn anew after the
    // stand-in module ran.
    bool journey(PtySession& visit, const char* key) {
        // Searching from this offset keeps the output of an earlier journey from counting as this
        // one.
        const size_t from = visit.output().size();
        // Each attempt pumps up to 100 times for 50 ms, about five seconds. If the module has
        // printed nothing by the 41st pump, about two seconds in, the key is sent again, up to
        // three times in all. Once the module has run, the attempt uses its full time to wait for
        // the menu.
        for (int attempt = 0; attempt < 3; ++attempt) {
            visit.send(key);
            for (int i = 0; i < 100; ++i) {
                visit.pump(50ms);
                const size_t ran = visit.output().find("The stand-in module ran.", from);
                if (ran != std::string::npos &&
                    visit.output().find("uit back to", ran) != std::string::npos) {
                    return true;
                }
                if (ran == std::string::npos && i == 40) {
                    break; // the key was not taken; type it again
                }
            }
        }
        return false;
    }

    // GoogleTest builds a new fixture object for each test, so no test sees another's files. A
    // session local to a test body is destroyed before this realm is.
    RealmFixture realm;
};

TEST_F(RealmMenuTest, EntriesFollowTheInstalledSiblings) {
    install_sibling("THESSA.EXE");
    std::unique_ptr<PtySession> visit = visit_to_menu();
    ASSERT_FALSE(HasFailure());
    bool installed_entry = false;
    // Every uninstalled mark starts in column 44.
    int marks = 0;
    for (const std::string& row : visit->rows()) {
        if (row.rfind("1) Southwest towards Thessa's Hostelry", 0) == 0) {
            // The flag stays false when the row is missing altogether, so an absent entry fails
            // the test just as a marked one does.
            installed_entry = row.find("UNINSTALLED") == std::string::npos;
        }
        const size_t at = row.find("(UNINSTALLED)");
        if (at != std::string::npos) {
            // find counts from 0, so index 43 is column 44.
            EXPECT_EQ(at, 43u) << row;
            ++marks;
        }
    }
    EXPECT_EQ(marks, 5); // B and 2 to 5
    EXPECT_TRUE(installed_entry) << visit->screen_text();
    EXPECT_EQ(quit(*visit), 0);
}

TEST_F(RealmMenuTest, HiddenUninstalledSiblingsStillAnswerTheirKeys) {
    set_config("ShowUninstalled", "FALSE");
    std::unique_ptr<PtySession> visit = visit_to_menu();
    ASSERT_FALSE(HasFailure());
    const std::string screen = visit->screen_text();
    EXPECT_EQ(screen.find("UNINSTALLED"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Crossrealm"), std::string::npos);
    // An entry that belongs to no sibling must still be there; without this check an empty screen
    // would satisfy the two searches above.
    EXPECT_NE(screen.find("V)iew the map of Kelvora"), std::string::npos);

    // Aging the file after the menu is up means that only a write caused by the key can clear the
    // old time.
    ASSERT_TRUE(realm.age(realm.lord_file("PLAYER.DAT")));
    EXPECT_TRUE(press(*visit, "3", "The Hollowmere Woods is not installed"))
        << visit->screen_text();
    EXPECT_FALSE(realm.still_aged(realm.lord_file("PLAYER.DAT"))) << "the record was not saved";
    visit->send(" ");
    EXPECT_TRUE(back_at_menu(*visit));
    EXPECT_EQ(quit(*visit), 0);
}

TEST_F(RealmMenuTest, SiblingGetsTheCommandLineAndItsChangesSurvive) {
    install_sibling("THESSA.EXE");
    const auto before = realm.read_warrior(0);
    ASSERT_TRUE(before);
    std::unique_ptr<PtySession> visit = visit_to_menu({"FAKE_SIBLING=gold"});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(journey(*visit, "1")) << visit->screen_text();
    const auto args = read_file(realm.door_file("SIBLING.ARGS"));
    ASSERT_TRUE(args);
    // The expected line is the module's full path, node 1, KELVORA.EXE, the minutes left, and
    // further on the LORD directory just before the newline. The minutes begin where this prefix
    // ends, and atoi stops at the space after them.
    const std::string prefix = realm.door_file("THESSA.EXE") + " 1 KELVORA.EXE ";
    ASSERT_EQ(args->rfind(prefix, 0), 0u) << *args;
    const int minutes = std::atoi(args->c_str() + prefix.size());
    // The visit runs in real time, so a minute or two may have passed before the module starts.
    EXPECT_TRUE(minutes >= 58 && minutes <= 60) << *args;
    EXPECT_NE(args->find(" " + realm.lord_dir() + "\n"), std::string::npos) << *args;
    // The node keeps its presence file across the journey; it is looked for here while the visit
    // is still running.
    EXPECT_TRUE(path_exists(realm.door_file("ZUL_IGMS.1")));

    EXPECT_EQ(quit(*visit), 0);
    const auto after = realm.read_warrior(0);
    ASSERT_TRUE(after);
    // The gold is compared after quitting, so the module's 1000 must also survive the program's
    // own save on the way out. A stale copy of the record written then would undo it.
    EXPECT_EQ(after->rec.gold, before->rec.gold + 1000);
}

TEST_F(RealmMenuTest, MajorBbsHostsAddTheirWord) {
    install_sibling("XREALM.EXE");
    PtyOptions options;
    // start_visit has no way to add a word to the command line, so this test builds the options
    // itself, with the same seed that the fixture uses.
    options.argv = {realm.program(), "1", realm.lord_dir(), "MBBS"};
    options.cwd = realm.lord_dir();
    options.env = {"KELVORA_SEED=1"};
    PtySession visit(options);
    ASSERT_TRUE(visit.wait_for(kMenuLastLine)) << visit.screen_text();
    ASSERT_TRUE(journey(visit, "b")) << visit.screen_text();
    const auto args = read_file(realm.door_file("SIBLING.ARGS"));
    ASSERT_TRUE(args);
    EXPECT_NE(args->find(realm.lord_dir() + " MBBS\n"), std::string::npos) << *args;
    EXPECT_EQ(quit(visit), 0);
}

TEST_F(RealmMenuTest, DeathInsideASiblingEndsTheVisitWithTheWarningWindow) {
    install_sibling("ZORATH.EXE");
    std::unique_ptr<PtySession> visit = visit_to_menu({"FAKE_SIBLING=dead"});
    ASSERT_FALSE(HasFailure());
    // journey would not do here: it waits for the menu to be drawn again, and after a death the
    // visit ends instead.
    ASSERT_TRUE(press(*visit, "2", "You have been killed in the IGM.")) << visit->screen_text();
    EXPECT_TRUE(visit->wait_for("Return to Kelvora soon..."));
    const std::string screen = visit->screen_text();
    EXPECT_NE(screen.find("Warning"), std::string::npos) << screen;
    visit->send(" ");
    EXPECT_EQ(visit->wait_exit(), 0);
    EXPECT_EQ(visit->screen_text().find("Welcome to"), std::string::npos);
    const auto warrior = realm.read_warrior(0);
    ASSERT_TRUE(warrior);
    EXPECT_EQ(warrior->rec.dead, 5);
}

TEST_F(RealmMenuTest, DeathInsideASiblingOnAPlainTerminal) {
    install_sibling("HOLLOW.EXE");
    // The caller's graphics line has to be changed before the program starts and reads it.
    ASSERT_TRUE(realm.make_plain_caller(1));
    std::unique_ptr<PtySession> visit = visit_to_menu({"FAKE_SIBLING=dead"});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(press(*visit, "3", "being returned to LORD.")) << visit->screen_text();
    EXPECT_TRUE(visit->wait_for("Press any key to continue."));
    EXPECT_EQ(visit->screen_text().find("Warning"), std::string::npos);
    visit->send(" ");
    EXPECT_EQ(visit->wait_exit(), 0);
}

TEST_F(RealmMenuTest, InformationListsAndMapPauseButOwnWarriorDoesNot) {
    std::unique_ptr<PtySession> visit = visit_to_menu();
    ASSERT_FALSE(HasFailure());
    for (const char* key : {"I", "L", "V"}) {
        ASSERT_TRUE(press(*visit, key, kPause)) << key << "\n" << visit->screen_text();
        // The pause must have a screen of its own; the old menu may not still be standing around
        // it.
        EXPECT_EQ(visit->screen_text().find(kMenuLastLine), std::string::npos) << key;
        visit->send(" ");
        ASSERT_TRUE(back_at_menu(*visit)) << key;
    }
    // The warrior screen ends with its own pause; the key returns to the menu at once.
    ASSERT_TRUE(press(*visit, "y", "Information"));
    ASSERT_TRUE(visit->wait_for(kPause, 5s));
    visit->send(" ");
    ASSERT_TRUE(back_at_menu(*visit)) << visit->screen_text();
    // One key was sent for one pause. If the menu added a pause of its own after the warrior
    // screen, its text would still be showing here.
    EXPECT_EQ(visit->screen_text().find(kPause), std::string::npos);
    EXPECT_EQ(quit(*visit), 0);
}

TEST_F(RealmMenuTest, TerminalThatAnswersEnqIsWarnedOnce) {
    // The terminal test holds the visit before the menu, so visit_to_menu would wait for a line
    // that cannot come yet.
    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->wait_for("Beginning test for correct Terminal Setup"))
        << visit->screen_text();
    visit->send("ANSWERBACK");
    ASSERT_TRUE(visit->wait_for("*** ATTENTION ***", 5s)) << visit->screen_text();
    EXPECT_TRUE(visit->wait_for("Press any key to continue..."));
    visit->send(" ");
    // A single key leads from the warning straight to the menu, so a second warning would make
    // this wait fail.
    ASSERT_TRUE(visit->wait_for(kMenuLastLine, 5s));
    EXPECT_EQ(quit(*visit), 0);
}

} // namespace
} // namespace kelvora::e2e
