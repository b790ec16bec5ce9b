// A caller's visit from the host's command line to the return to L.O.R.D.:
// the node's presence while the caller is in the realm, the three ways a visit
// ends, and the start-up errors a sysop sees before any caller does.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

// Waiting for the last line of the menu, not its first, lets the lines above it arrive before a
// test goes on.
constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kProgramName = "Kelvora's Arena of Warriors v2.00";

// What a caller sees when the host starts the program without its words: the
// DOS form as it always was, then the same with the program's own path
// ("<door>" stands for the door directory).
const std::string kUsage = "\n\nThe required line parameters are:\n\n"
                           "  1- Node Number or CONFIG \n\n"
                           "  2- Path to LORD directory \n\n"
                           "  e.g. C:\\LORD\\KELVORA\\KELVORA.EXE * c:\\lord\\ (in 3RDPARTY.DAT)\n"
                           "       KELVORA.EXE config  (to config Kelvora's Arena of Warriors "
                           "v2.00)\n\n\n"
                           "  On Linux: <door>kelvora * /path/to/lord/ (in 3RDPARTY.DAT)\n"
                           "            <door>kelvora config  (to config Kelvora's Arena of "
                           "Warriors v2.00)\n\n";

class SessionTest : public ::testing::Test {
  protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests can take a
    // complete realm for granted.
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    // Starts node 1 and waits for the realm menu.
    std::unique_ptr<PtySession> visit_to_menu() {
        // ASSERT macros work only in functions returning void, so this one records failures with
        // EXPECT and returns the visit anyway. Callers must check HasFailure() before they go on.
        std::unique_ptr<PtySession> visit = realm.start_visit(1);
        EXPECT_TRUE(visit->started());
        EXPECT_TRUE(visit->wait_for(kMenuLastLine)) << visit->screen_text();
        return visit;
    }

    // Each test gets a fixture object, and so a realm, of its own. A visit held in a test's local
    // variable is destroyed before this member, so its program is killed and reaped before the
    // directory is removed.
    RealmFixture realm;
};

TEST_F(SessionTest, QuitAtTheMenuWritesTheCallerBackAndLeavesNoPresence) {
    // Taken before the visit starts, as the state that PLAYER.DAT and INFO.1 are compared with
    // after it.
    const auto host_before = realm.host_record_bytes(0);
    const auto info_before = realm.info_lines(1);
    ASSERT_TRUE(host_before && info_before);

    std::unique_ptr<PtySession> visit = visit_to_menu();
    ASSERT_FALSE(HasFailure());
    // The presence file has to be read while the program waits at the menu, since quitting removes
    // it.
    const std::optional<PresenceRecord> presence = realm.read_presence(1);
    ASSERT_TRUE(presence) << "no ZUL_IGMS.1 during the visit";
    EXPECT_STREQ(presence->plain_name, "Sir Galahad"); // the host's colour codes stripped
    EXPECT_STREQ(presence->module_name, kProgramName);
    EXPECT_EQ(presence->account, 0);

    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));

    const std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    ASSERT_TRUE(warrior && warrior->has_inventory) << "no PLAYERS.INV record for account 0";
    EXPECT_STREQ(warrior->rec.description[0], "A lonely warrior.");
    EXPECT_STREQ(warrior->rec.death_cry, "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!");
    EXPECT_EQ(warrior->rec.last_reset_day, warrior->rec.stat_day);
    EXPECT_EQ(warrior->owner_check, 'G'); // Gordon Hale
    // Both sides went through the same decode and encode, so only a change in the decoded fields
    // counts, not one in the filler after texts.
    EXPECT_EQ(realm.host_record_bytes(0), host_before) << "a short visit changed PLAYER.DAT";

    const auto info = realm.info_lines(1);
    ASSERT_TRUE(info);
    // Asserted, not merely expected, because the indexes below run up to 13 and would leave a
    // shorter list.
    ASSERT_EQ(info->size(), 14u);
    EXPECT_EQ((*info)[0], "0");
    EXPECT_EQ((*info)[1], "3");
    EXPECT_EQ((*info)[2], "RIP NO");
    EXPECT_EQ((*info)[3], "FAIRY NO");
    // The time left runs down during the visit, so up to two minutes less than 60 are accepted.
    // atoi gives 0 for text that is no number, which fails the range too.
    const int minutes_left = std::atoi((*info)[4].c_str());
    EXPECT_TRUE(minutes_left >= 58 && minutes_left <= 60) << "line 5: " << (*info)[4];
    // Names, port, rates, status line and clean mode go back as they came.
    for (size_t line : {5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u}) {
        // Indexes count from 0 and the message adds 1 to name the line. The first five lines are
        // checked above, and index 11, the twelfth line, is not compared.
        EXPECT_EQ((*info)[line], (*info_before)[line]) << "INFO.1 line " << line + 1;
    }
}

struct EndingCase {
    const char* name;
    // Carries out the way of leaving on a visit that is standing at the menu.
    std::function<void(PtySession&)> end;
    int exit_code;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside EndingCase; without it
// a failing case would be printed as raw bytes.
void PrintTo(const EndingCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class VisitEndingTest : public SessionTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(VisitEndingTest, EveryWayOutWritesTheRecordAndTheNodeInformation) {
    std::unique_ptr<PtySession> visit = visit_to_menu();
    ASSERT_FALSE(HasFailure());
    // Checked here so that the file's absence after the exit shows a removal, not a file that
    // never existed.
    ASSERT_TRUE(path_exists(realm.door_file("ZUL_IGMS.1")));
    // Anything written from here on was written by the way out.
    const std::string written[] = {realm.lord_file("PLAYER.DAT"), realm.door_file("PLAYERS.INV"),
                                   realm.lord_file("INFO.1")};
    for (const std::string& path : written) {
        // age() fails on a missing file, so this also requires PLAYERS.INV to exist by the time
        // the menu is shown.
        ASSERT_TRUE(realm.age(path)) << path;
    }

    GetParam().end(*visit);
    // For the Quit case the exit was already waited for inside quit(), so wait_exit() has to give
    // the same status a second time.
    EXPECT_EQ(visit->wait_exit(), GetParam().exit_code);
    for (const std::string& path : written) {
        // A file that had vanished would pass this check as well; reading INFO.1 and both parts of
        // the warrior below shows that the files are still there.
        EXPECT_FALSE(realm.still_aged(path)) << path << " was not written at exit";
    }
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));
    const auto info = realm.info_lines(1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size(), 14u);
    const std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    ASSERT_TRUE(warrior && warrior->has_inventory);
    EXPECT_EQ(warrior->rec.last_reset_day, warrior->rec.stat_day);
}

// The program has to handle SIGTERM itself to end with 2: if the signal simply killed it,
// wait_exit() would report 128 + 15 = 143. The names become part of the test names, where
// GoogleTest takes no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Visits, VisitEndingTest,
    ::testing::Values(EndingCase{"Quit", [](PtySession& visit) { quit(visit); }, 0},
                      EndingCase{"HangUp", [](PtySession& visit) { visit.hang_up(); }, 1},
                      EndingCase{"SysopEnds", [](PtySession& visit) { visit.kill(SIGTERM); }, 2}),
    [](const ::testing::TestParamInfo<EndingCase>& test_case) { return test_case.param.name; });

TEST_F(SessionTest, PlainCallerGetsNoEscapeSequencesAndKeepsGraphicsOne) {
    // Has to come before the visit starts, because the program is meant to find graphics 1 in
    // INFO.1 at its start.
    ASSERT_TRUE(realm.make_plain_caller(1));
    std::unique_ptr<PtySession> visit = visit_to_menu();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(quit(*visit), 0);
    // The raw output is searched, not the screen, because the terminal emulator consumes escape
    // sequences and they would leave no trace in the text.
    EXPECT_EQ(visit->output().find('\x1b'), std::string::npos)
        << "an escape sequence reached a plain terminal";
    const auto info = realm.info_lines(1);
    ASSERT_TRUE(info && info->size() == 14u);
    EXPECT_EQ((*info)[1], "1");
    EXPECT_EQ((*info)[2], "RIP NO");
}

// The cases are built before any realm exists, so they can only hold marks for its directories,
// which with_dirs() fills in once the test runs.
struct StartupErrorCase {
    const char* name;
    std::vector<std::string> args; // "<lord>" stands for the LORD directory
    const char* remove;            // a file the realm lacks: "door/..." or "lord/..."
    std::string expected_out;      // "<lord>" as above
};

void PrintTo(const StartupErrorCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class StartupErrorTest : public SessionTest,
                         public ::testing::WithParamInterface<StartupErrorCase> {};

std::string with_dirs(std::string text, const RealmFixture& realm) {
    for (const auto& [mark, dir] : {std::pair<std::string, std::string>{"<lord>", realm.lord_dir()},
                                    {"<door>", realm.door_dir()}}) {
        // The search resumes at the start of the inserted directory, so it ends only because the
        // directory does not contain the mark itself. The directories end in '/', so
        // "<door>KELVORA.CFG" needs no separator.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            text.replace(at, mark.size(), dir);
        }
    }
    return text;
}

TEST_P(StartupErrorTest, EndsWithErrorlevelOneAndWritesNothing) {
    const StartupErrorCase& test = GetParam();
    if (test.remove != nullptr) {
        const std::string name = test.remove;
        // The name is relative to the root, which works because this realm uses dir_length 0 and
        // so has lord/ and door/ directly under it. The file is removed before the listings are
        // taken, so its absence is not counted as a change.
        ASSERT_EQ(std::remove((realm.root() + name).c_str()), 0) << name;
    }
    const auto door_before = realm.listing(realm.door_dir());
    const auto lord_before = realm.listing(realm.lord_dir());
    std::vector<std::string> args;
    for (const std::string& arg : test.args) {
        args.push_back(with_dirs(arg, realm));
    }

    const ProcessResult result = realm.run_program(args);
    // The status is an optional, so a run killed at the timeout has none and fails here as well.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, with_dirs(test.expected_out, realm));
    // Nothing but the log, once the configuration has said where it goes, and
    // then only to say why there was no session.
    std::vector<std::string> door_after = realm.listing(realm.door_dir());
    // Listing lines read "name size", so the space after the name makes this match the log alone
    // and not a longer name that begins the same way.
    const auto log = std::find_if(door_after.begin(), door_after.end(), [](const std::string& e) {
        return e.rfind("KELV001.LOG ", 0) == 0;
    });
    if (log != door_after.end()) {
        EXPECT_NE(
            read_file(realm.door_file("KELV001.LOG")).value_or("").find("Session not started: "),
            std::string::npos);
        // With the log taken out, everything else in door/ must match the earlier listing in name
        // and size.
        door_after.erase(log);
    }
    EXPECT_EQ(door_after, door_before);
    EXPECT_EQ(realm.listing(realm.lord_dir()), lord_before);
}

// kelvora --help (or -h) is a question, not a mistake.
TEST_F(SessionTest, HelpPrintsTheUsageAndSucceeds) {
    // The text is the one a wrong command line gets; only the exit code, 0 instead of 1, sets the
    // two apart.
    for (const char* word : {"--help", "-h"}) {
        const auto door_before = realm.listing(realm.door_dir());
        const ProcessResult result = realm.run_program({word});
        EXPECT_EQ(result.status, 0) << word;
        EXPECT_EQ(result.out, with_dirs(kUsage, realm)) << word;
        EXPECT_EQ(realm.listing(realm.door_dir()), door_before) << word;
    }
}

// A missing KELVORA.CFG gives the usage followed by the error, while a missing INFO.1 gives the
// error alone. The node must be a plain number: 0, abc, 10000 and 07 are all answered with the
// usage, although the LORD directory given is a real one.
INSTANTIATE_TEST_SUITE_P(
    Startup, StartupErrorTest,
    ::testing::Values(StartupErrorCase{"NoArguments", {}, nullptr, kUsage},
                      StartupErrorCase{"NoConfigFile",
                                       {"1", "<lord>"},
                                       "door/KELVORA.CFG",
                                       kUsage +
                                           "ERROR: The KELVORA.CFG file was not found, please run "
                                           "KELVORA CONFIG\n"
                                           "It was looked for as <door>KELVORA.CFG\n"},
                      StartupErrorCase{"NoNodeInformation",
                                       {"1", "<lord>"},
                                       "lord/INFO.1",
                                       "ERROR:\a\a <lord>INFO.1 Does not exist!\n\r"},
                      StartupErrorCase{"NodeZero", {"0", "<lord>"}, nullptr, kUsage},
                      StartupErrorCase{"NodeNotANumber", {"abc", "<lord>"}, nullptr, kUsage},
                      StartupErrorCase{"NodeTooLarge", {"10000", "<lord>"}, nullptr, kUsage},
                      StartupErrorCase{"NodeWithLeadingZero", {"07", "<lord>"}, nullptr, kUsage}),
    [](const ::testing::TestParamInfo<StartupErrorCase>& test_case) {
        return test_case.param.name;
    });

} // namespace
} // namespace kelvora::e2e
