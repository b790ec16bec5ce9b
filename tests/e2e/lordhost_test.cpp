// The host simulator as the demo and the tests use it: the realm it makes, the
// record it shows, and the visit it runs and reports on.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

// Taken from the build tree, since the runs below name lord, door and door8 relative to the
// realm's root and not to the build.
std::string lordhost() {
    return std::string(KELVORA_BUILD_DIR) + "/lordhost";
}

struct MakeCase {
    int players;
    int nodes;
    // The larger of players and nodes: 2 players on 3 nodes make 3 records, while 12 players on 4
    // nodes stay at 12.
    int records; // a node's caller always has a record
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MakeCase; without it a failing case is shown as raw bytes.
void PrintTo(const MakeCase& test_case, std::ostream* out) {
    *out << test_case.players << " players, " << test_case.nodes << " nodes";
}

class LordhostMakeTest : public ::testing::TestWithParam<MakeCase> {};

TEST_P(LordhostMakeTest, EveryNodeHasItsCallersRecordAndNodeFiles) {
    RealmFixture realm({GetParam().players, GetParam().nodes, false});
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    const auto size = std::filesystem::file_size(realm.lord_file("PLAYER.DAT"));
    // Records are 236 bytes each with nothing before or after them, so the case of 2 players and 3
    // nodes gives 3 * 236 = 708 bytes.
    EXPECT_EQ(size, 236u * static_cast<unsigned>(GetParam().records));
    for (int node = 1; node <= GetParam().nodes; ++node) {
        const auto info = realm.info_lines(node);
        ASSERT_TRUE(info && info->size() == 14u) << "INFO." << node;
        // Nodes count from 1 and accounts from 0: INFO.3 names account 2, which is why 2 players
        // on 3 nodes need a third record.
        EXPECT_EQ((*info)[0], std::to_string(node - 1));
        const auto warrior = realm.read_warrior(node - 1);
        ASSERT_TRUE(warrior);
        // The drop file splits the caller's name over two lines; joined by one space they must
        // equal the record's real name.
        EXPECT_EQ((*info)[6] + " " + (*info)[7], warrior->rec.real_name) << "INFO." << node;
        EXPECT_TRUE(path_exists(realm.lord_file("NODE" + std::to_string(node) + ".DAT")));
    }
    EXPECT_FALSE(path_exists(realm.lord_file("INFO." + std::to_string(GetParam().nodes + 1))));
    EXPECT_EQ(read_file(realm.lord_file("3RDPARTY.DAT")), "");
}

INSTANTIATE_TEST_SUITE_P(Realms, LordhostMakeTest,
                         ::testing::Values(MakeCase{8, 1, 8}, MakeCase{2, 3, 3},
                                           MakeCase{12, 4, 12}));

TEST(LordhostTest, MarriedWarriorsAreEachOthersSpouses) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    int married = 0;
    for (int account = 0; account < 8; ++account) {
        const auto warrior = realm.read_warrior(account);
        ASSERT_TRUE(warrior);
        const int spouse = warrior->rec.married;
        // Account 0 is a valid spouse, so only a negative number means unmarried.
        if (spouse < 0) {
            continue;
        }
        ++married;
        const auto partner = realm.read_warrior(spouse);
        ASSERT_TRUE(partner) << account << " is married to a missing warrior";
        // Both partners are visited by the loop, so a one-sided marriage fails from whichever side
        // claims it.
        EXPECT_EQ(partner->rec.married, account);
    }
    // With nobody married the loop would check nothing and still pass.
    EXPECT_GT(married, 0);
}

TEST(LordhostTest, ShowPrintsTheRecordAsStoredAndRejectsMissingAccounts) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    const ProcessResult shown = run_process({lordhost(), "show", "lord", "0"}, realm.root());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("name               \"`2Sir `0Galahad\"\n"), std::string::npos)
        << shown.out;
    // The newline ends the match, so a value such as 10 does not pass for 1.
    EXPECT_NE(shown.out.find("horse              1\n"), std::string::npos) << shown.out;
    // Accounts run from 0 to 7 in this realm, so 8 is the first one past the end.
    const ProcessResult missing = run_process({lordhost(), "show", "lord", "8"}, realm.root());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("has no account 8"), std::string::npos) << missing.err;
}

// A second door directory whose data lies in the first, as a board serving CP437
// and UTF-8 side by side keeps it: the pack is read where the program keeps it.
TEST(LordhostTest, ShowReadsThePackInTheDoorsDataDirectory) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    ASSERT_TRUE(realm.give_items(0, {{-6, 2}}));
    std::filesystem::create_directory(realm.root() + "door8");
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before lordhost reads it.
    std::ofstream(realm.root() + "door8/KELVORA.CFG")
        << "CharSet UTF8\ndoordir   " << realm.door_dir() << "  ; the first one\n";
    const ProcessResult own = run_process({lordhost(), "show", "lord", "0", "door"}, realm.root());
    const ProcessResult second =
        run_process({lordhost(), "show", "lord", "0", "door8"}, realm.root());
    EXPECT_EQ(second.status, 0) << second.err;
    // Equal output alone would also pass if neither directory led to a pack.
    EXPECT_EQ(second.out.find("(no record)"), std::string::npos) << second.out;
    EXPECT_EQ(second.out, own.out);
}

class LordhostRunTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    // `lordhost run lord door 1` in a pty, up to the realm menu.
    std::unique_ptr<PtySession> run_to_menu() {
        PtyOptions options;
        options.argv = {lordhost(), "run", "lord", "door", "1"};
        options.env = {"KELVORA_SEED=1"};
        options.cwd = realm.root();
        auto session = std::make_unique<PtySession>(options);
        // A fatal assertion cannot be used in a function that returns a value, so callers check
        // HasFailure() before they type anything.
        EXPECT_TRUE(session->wait_for("Q)uit back to L.O.R.D.")) << session->screen_text();
        return session;
    }

    RealmFixture realm;
};

TEST_F(LordhostRunTest, ReportsTheFieldsTheVisitChanged) {
    std::unique_ptr<PtySession> host = run_to_menu();
    ASSERT_FALSE(HasFailure());
    host->send("S");
    ASSERT_TRUE(host->wait_for("R)eturn")) << host->screen_text();
    host->send("D");
    ASSERT_TRUE(host->wait_for("Deposit how many")) << host->screen_text();
    host->send("1000\r");
    ASSERT_TRUE(host->wait_for("the deposit.")) << host->screen_text();
    host->send("\r"); // the pause after the courier
    ASSERT_TRUE(host->wait_for("Q)uit back to L.O.R.D.")) << host->screen_text();
    EXPECT_EQ(quit(*host), 0); // typed again when the menu dropped it
    const std::string& report = host->output();
    EXPECT_NE(report.find("gold               2450 -> 1450"), std::string::npos) << report;
    // 1000 gold leaves the hand (2450 - 1000 = 1450) but only 989 reaches the bank (18000 + 989 =
    // 18989): the courier's delivery is 11 short.
    EXPECT_NE(report.find("bank               18000 -> 18989"), std::string::npos) << report;
    EXPECT_NE(report.find("  (new record)"), std::string::npos) << "PLAYERS.INV: " << report;
    EXPECT_NE(report.find("kelvora exit code 0"), std::string::npos) << report;
}

TEST_F(LordhostRunTest, PassesTheSysopsSigtermToTheVisitAndStillReports) {
    std::unique_ptr<PtySession> host = run_to_menu();
    ASSERT_FALSE(HasFailure());
    host->kill(SIGTERM);
    // The host ends with the visit's own exit code, 2; a host that died of the signal itself would
    // give 128 + SIGTERM, which is 143.
    EXPECT_EQ(host->wait_exit(), 2);
    EXPECT_NE(host->output().find("kelvora exit code 2"), std::string::npos) << host->output();
    // The visit's exit path ran despite the signal: its node file is gone.
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));
}

} // namespace
} // namespace kelvora::e2e
