// Realms as boards set them up: the data kept apart from the program with
// DOORDIR, a second door directory for UTF-8 callers whose KELVORA.CFG points at
// the first, and a BBSDir that names the wrong LORD directory. Every file of a
// visit lives where the configuration says, each caller is listed on every node,
// and a visit that could not store its record is never played.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "arena_visit.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kGalahadListed = "Sir Galahad at Kelvora's Arena of Warriors v2.00";
constexpr const char* kRowenaListed = "Lady Rowena at Kelvora's Arena of Warriors v2.00";

std::string without_separator(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

// Node 1 holds account 0 (Sir Galahad), node 2 account 1 (Lady Rowena); both
// carry a pack.
class BoardSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        ASSERT_TRUE(realm.give_items(0, {{-6, 2}, {3, 1}}));
        ASSERT_TRUE(realm.give_items(1, {{-7, 1}}));
    }

    // A door directory of the program alone: a link to the built program and a
    // KELVORA.CFG that is the realm's with extra lines added.
    std::string program_dir(const std::string& name, const std::string& extra_lines) {
        const std::string dir = realm.root() + name + "/";
        std::filesystem::create_directories(dir);
        EXPECT_EQ(symlink((std::string(KELVORA_BUILD_DIR) + "/kelvora").c_str(),
                          (dir + "kelvora").c_str()),
                  0);
        std::ofstream(dir + "KELVORA.CFG")
            << read_file(realm.door_file("KELVORA.CFG")).value_or("") << extra_lines;
        return dir;
    }

    std::unique_ptr<PtySession> arrive(int node, const std::string& dir, bool utf8) {
        PtyOptions options = realm.visit_options(node);
        options.argv[0] = dir + "kelvora";
        options.utf8 = utf8;
        auto visit = std::make_unique<PtySession>(options);
        EXPECT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes))
            << dir << " node " << node << "\n"
            << visit->screen_text();
        return visit;
    }

    // The on-line list, from the realm menu and back.
    static std::string on_line_list(PtySession& visit) {
        EXPECT_TRUE(press(visit, "O", kOnLineListTitle)) << visit.screen_text();
        EXPECT_TRUE(visit.wait_for(kPausePrompt, kAcrossNodes)) << visit.screen_text();
        const std::string list = visit.screen_text();
        visit.send(" ");
        EXPECT_TRUE(visit.wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit.screen_text();
        return list;
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
};

struct SetUpCase {
    const char* name;
    // Where each node's program lies: "door" is the realm's own door directory
    // (program and data together); any other name is a directory of the program
    // alone whose KELVORA.CFG adds the lines below, DOORDIR among them.
    const char* node_1_dir;
    const char* node_2_dir;
    const char* extra_lines; // "<door>" stands for the realm's door directory
    bool node_2_utf8;
};

void PrintTo(const SetUpCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class SetUpTest : public BoardSetupTest, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(SetUpTest, EveryFileOfTheVisitLivesWhereTheConfigurationSays) {
    const SetUpCase& c = GetParam();
    std::string extra = c.extra_lines;
    extra.replace(extra.find("<door>"), 6, without_separator(realm.door_dir()));
    auto dir_of = [&](const std::string& name) {
        if (name == "door") {
            return realm.door_dir();
        }
        const std::string dir = realm.root() + name + "/";
        return std::filesystem::exists(dir) ? dir : program_dir(name, extra);
    };
    const std::string first_dir = dir_of(c.node_1_dir);
    const std::string second_dir = dir_of(c.node_2_dir);
    const std::vector<std::string> first_before = realm.listing(first_dir);
    const std::vector<std::string> second_before = realm.listing(second_dir);
    const std::optional<std::string> packs_before = read_file(realm.door_file("PLAYERS.INV"));
    ASSERT_TRUE(packs_before);

    std::unique_ptr<PtySession> first = arrive(1, first_dir, false);
    std::unique_ptr<PtySession> second = arrive(2, second_dir, c.node_2_utf8);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();

    // Each caller on every node's list, their own included.
    for (PtySession* visit : {first.get(), second.get()}) {
        const std::string list = on_line_list(*visit);
        EXPECT_NE(list.find(kGalahadListed), std::string::npos) << list;
        EXPECT_NE(list.find(kRowenaListed), std::string::npos) << list;
    }
    EXPECT_TRUE(path_exists(realm.door_file("ZUL_IGMS.1")));
    EXPECT_TRUE(path_exists(realm.door_file("ZUL_IGMS.2")));
    if (c.node_2_utf8) {
        // The menu's frame as UTF-8 on node 2, as CP437 bytes on node 1.
        EXPECT_NE(second->output().find("\xe2\x95"), std::string::npos);
        EXPECT_EQ(first->output().find("\xe2\x95"), std::string::npos);
    }

    EXPECT_EQ(quit(*first), 0) << first->screen_text();
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
    EXPECT_EQ(read_file(realm.door_file("PLAYERS.INV")), packs_before) << "a pack was replaced";
    const std::optional<StoredWarrior> galahad = realm.read_warrior(0);
    ASSERT_TRUE(galahad);
    EXPECT_EQ(galahad->rec.items[0], -6);
    EXPECT_EQ(galahad->rec.item_counts[0], 2);
    // A directory of the program alone keeps nothing of any visit; the data
    // directory has the logs and no node file left.
    if (first_dir != realm.door_dir()) {
        EXPECT_EQ(realm.listing(first_dir), first_before);
    }
    if (second_dir != realm.door_dir()) {
        EXPECT_EQ(realm.listing(second_dir), second_before);
    }
    for (const char* left : {"ZUL_IGMS.1", "ZUL_IGMS.2", "INCHAT.1", "INCHAT.2"}) {
        EXPECT_FALSE(path_exists(realm.door_file(left))) << left;
    }
    for (const char* log : {"KELV001.LOG", "KELV002.LOG"}) {
        EXPECT_NE(read_file(realm.door_file(log))
                      .value_or("")
                      .find("Session ended: the caller quit (errorlevel 0)"),
                  std::string::npos)
            << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SetUpTest,
    ::testing::Values(
        // The program's directory read-only to the board, the data kept elsewhere.
        SetUpCase{"DataKeptApartWithDoorDir", "program", "program", "DOORDIR <door>\n", false},
        // A second door for UTF-8 callers beside the CP437 one, one realm.
        SetUpCase{"Utf8DoorBesideTheCp437One", "door", "utf8", "CharSet UTF8\nDOORDIR <door>\n",
                  true}),
    [](const ::testing::TestParamInfo<SetUpCase>& test_case) { return test_case.param.name; });

// A log the configuration names itself stays where it says, wherever in the
// file the line lies; the data directory gets none of its own.
TEST_F(BoardSetupTest, LogFileNameWinsOverTheDataDirectorysLog) {
    const std::string named = realm.root() + "board-kelvora.log";
    const std::string dir = program_dir("program", "LogFileName " + named + "\nDOORDIR " +
                                                       without_separator(realm.door_dir()) + "\n");
    std::unique_ptr<PtySession> visit = arrive(1, dir, false);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    EXPECT_NE(read_file(named).value_or("").find("Session ended: the caller quit (errorlevel 0)"),
              std::string::npos);
    EXPECT_FALSE(path_exists(realm.door_file("KELV001.LOG")));
    EXPECT_FALSE(path_exists(dir + "KELV001.LOG"));
}

// BBSDir names a LORD directory that does not have the caller: the visit could
// store nothing, so it is not played. One line names the path, the log says
// why, nothing else is written anywhere, and no menu is drawn.
struct WrongLordCase {
    const char* name;
    int players;              // in the other LORD directory; 0: none made there
    int account;              // INFO.2's account there (-1: as made)
    bool without_player_file; // PLAYER.DAT taken out of it
    const char* expected_out; // "<other>" stands for the other LORD directory
};

void PrintTo(const WrongLordCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class WrongLordTest : public BoardSetupTest, public ::testing::WithParamInterface<WrongLordCase> {};

TEST_P(WrongLordTest, VisitIsNotPlayed) {
    const WrongLordCase& c = GetParam();
    const std::string other = realm.root() + "other-lord/";
    if (c.players > 0) {
        const ProcessResult made =
            run_process({std::string(KELVORA_BUILD_DIR) + "/lordhost", "make", other, "--players",
                         std::to_string(c.players), "--nodes", "2"},
                        realm.root());
        ASSERT_EQ(made.status, 0) << made.out << made.err;
    } else {
        std::filesystem::create_directories(other);
    }
    if (c.account >= 0) {
        std::string info = read_file(other + "INFO.2").value_or("");
        info.replace(0, info.find('\n'), std::to_string(c.account));
        std::ofstream(other + "INFO.2") << info;
    }
    if (c.without_player_file) {
        ASSERT_TRUE(std::filesystem::remove(other + "PLAYER.DAT"));
    }
    { std::ofstream(realm.door_file("KELVORA.CFG"), std::ios::app) << "BBSDir " << other << "\n"; }
    const auto door_before = realm.listing(realm.door_dir());
    const auto lord_before = realm.listing(realm.lord_dir());
    const auto other_before = realm.listing(other);

    const ProcessResult result = realm.run_program({"2", realm.lord_dir()});
    EXPECT_EQ(result.status, 1);
    std::string expected = c.expected_out;
    for (size_t at = expected.find("<other>"); at != std::string::npos;
         at = expected.find("<other>")) {
        expected.replace(at, 7, other);
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.out.find(kRealmMenuLastLine), std::string::npos);

    std::vector<std::string> door_after = realm.listing(realm.door_dir());
    const std::string log = read_file(realm.door_file("KELV002.LOG")).value_or("");
    EXPECT_NE(log.find("Session not started: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Session ended"), std::string::npos) << log;
    std::erase_if(door_after, [](const std::string& e) { return e.rfind("KELV002.LOG ", 0) == 0; });
    EXPECT_EQ(door_after, door_before);
    EXPECT_EQ(realm.listing(realm.lord_dir()), lord_before);
    EXPECT_EQ(realm.listing(other), other_before);
}

INSTANTIATE_TEST_SUITE_P(
    BbsDir, WrongLordTest,
    ::testing::Values(
        WrongLordCase{"NoLordThere", 0, -1, false, "ERROR:\a\a <other>INFO.2 Does not exist!\n\r"},
        WrongLordCase{"AnotherLordWithoutTheWarrior", 2, 5, false,
                      "ERROR: account 5 of <other>INFO.2 is not in <other>PLAYER.DAT\n\r"},
        WrongLordCase{"NoPlayerFileThere", 2, -1, true, "ERROR OPENING <other>PLAYER.DAT\n\r"}),
    [](const ::testing::TestParamInfo<WrongLordCase>& test_case) { return test_case.param.name; });

// DOORDIR names a directory that was never made: the start names it and what it
// needs, and nothing is written anywhere.
TEST_F(BoardSetupTest, DataDirectoryThatDoesNotExistIsNamed) {
    const std::string missing = realm.root() + "no-such-data/";
    {
        std::ofstream(realm.door_file("KELVORA.CFG"), std::ios::app)
            << "DOORDIR " << missing << "\n";
    }
    const auto door_before = realm.listing(realm.door_dir());
    const auto lord_before = realm.listing(realm.lord_dir());
    const ProcessResult result = realm.run_program({"2", realm.lord_dir()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("ERROR OPENING " + missing +
                                   "PLAYERS.INV\n\rNo such file or directory: "
                                   "the data directory " +
                                   missing + " must be writable",
                               0),
              0u)
        << result.out;
    EXPECT_FALSE(path_exists(missing));
    EXPECT_EQ(realm.listing(realm.door_dir()), door_before);
    EXPECT_EQ(realm.listing(realm.lord_dir()), lord_before);
}

// A node the realm does not scan plays unseen; the sysop reads why in the log.
TEST_F(BoardSetupTest, NodeAboveNodesIsToldInTheLog) {
    std::string config = read_file(realm.door_file("KELVORA.CFG")).value_or("");
    const size_t at = config.find("Nodes 2\n");
    ASSERT_NE(at, std::string::npos) << config;
    config.replace(at, 8, "Nodes 1\n");
    std::ofstream(realm.door_file("KELVORA.CFG")) << config;
    std::unique_ptr<PtySession> visit = arrive(2, realm.door_dir(), false);
    ASSERT_FALSE(HasFailure());
    const std::string list = on_line_list(*visit);
    EXPECT_EQ(list.find(kRowenaListed), std::string::npos) << list;
    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    EXPECT_NE(read_file(realm.door_file("KELV002.LOG"))
                  .value_or("")
                  .find("Node 2 lies above Nodes 1 of KELVORA.CFG: no node, this one included, "
                        "lists or reaches its caller; set Nodes to 2 or more"),
              std::string::npos);
}

} // namespace
} // namespace kelvora::e2e
