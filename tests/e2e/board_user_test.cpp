// The door shared with the board's unprivileged user, as a sysop installs it: the
// program, its art, its catalogues and KELVORA.CFG belong to the sysop and are
// read-only to the sessions, which run as the board's user and write only their
// data directory and LORD's files. Every screen that reads art or items works
// there; a file a session must write and may not is reported, never lost in
// silence; and the sysop's `kelvora config` leaves the files as the sessions
// need them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "igm_sdk/screen/art_archive.h"
#include "igm_sdk/store/record_codec.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "unit/platform/board_user.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "Press any key to continue";
const std::string kBuildDir = std::string(KELVORA_BUILD_DIR) + "/";

// The first line of topic in the built plain-text archive, as a plain caller is
// sent it.
std::string first_art_line(const char* topic) {
    FILE* archive = std::fopen((kBuildDir + "KELVASC.ART").c_str(), "rb");
    if (archive == nullptr) {
        return "(no KELVASC.ART)";
    }
    ArtLine line = {};
    const bool found =
        find_art_topic(archive, topic) && read_art_line(archive, line) && !is_art_key_line(line);
    std::fclose(archive);
    if (!found) {
        return std::string("(no topic ") + topic + ")";
    }
    HelpDecrypt(line);
    return line;
}

// Record n of a built catalogue.
TreasureRecord catalogue_item(const char* file, int n) {
    TreasureRecord item = {};
    const std::optional<std::string> bytes = read_file(kBuildDir + file);
    const size_t at = 2 + static_cast<size_t>(n - 1) * kTreasureRecordSize;
    if (bytes && bytes->size() >= at + kTreasureRecordSize) {
        decode_treasure_record(reinterpret_cast<const uint8_t*>(bytes->data()) + at, item);
    }
    return item;
}

uid_t owner_of(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

mode_t mode_of(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Makes path belong to whoever runs the test, read-only: the board's user may
// read it (and pass a directory) and not write it.
bool make_read_only(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && (geteuid() != 0 || chown(path.c_str(), 0, 0) == 0) &&
           chmod(path.c_str(), S_ISDIR(info.st_mode) ? 0555 : 0444) == 0;
}

class BoardUserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        // A plain caller is sent the plain-text archive's lines as they stand.
        ASSERT_TRUE(realm.make_plain_caller(1));
    }

    void install() {
        ASSERT_TRUE(realm.install_for_board_user());
        // The board's user must reach the realm at all (a private temporary
        // directory would keep it out whatever the program does).
        const ProcessResult probe =
            run_process({"/usr/bin/test", "-r", realm.lord_file("INFO.1")}, "/", {}, 10s, true);
        if (probe.status != 0) {
            GTEST_SKIP() << "the board's user cannot reach " << realm.root() << " on this machine";
        }
    }

    std::unique_ptr<PtySession> visit_as_board_user() {
        PtyOptions options = realm.visit_options(1);
        options.as_board_user = true;
        return std::make_unique<PtySession>(options);
    }

    // Waits for text anywhere in what the visit printed.
    static bool wait_printed(PtySession& visit, const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (visit.output().find(text) != std::string::npos) {
                return true;
            }
            visit.pump(50ms);
        }
        return false;
    }

    // Types key and waits for expected to be printed after it.
    static bool answer(PtySession& visit, const char* key, const std::string& expected) {
        const size_t from = visit.output().size();
        for (int attempt = 0; attempt < 3; ++attempt) {
            visit.send(key);
            for (int i = 0; i < 60; ++i) {
                if (visit.output().find(expected, from) != std::string::npos) {
                    return true;
                }
                visit.pump(50ms);
            }
        }
        return false;
    }

    RealmFixture realm;
};

TEST_F(BoardUserTest, EveryScreenWithArtOrItemsWorks) {
    const TreasureRecord treasure = catalogue_item("TREASURE.DAT", 1);
    const TreasureRecord potion = catalogue_item("SPECIAL.DAT", 6);
    const TreasureRecord reagent = catalogue_item("SPECIAL.DAT", 17);
    ASSERT_TRUE(treasure.name[0] && potion.name[0] && reagent.name[0]) << "no built catalogues";
    ASSERT_TRUE(realm.give_items(0, {{1, 3}, {-6, 1}, {-17, 2}}));
    install();
    if (IsSkipped()) {
        return;
    }
    char picture[16];
    std::snprintf(picture, sizeof picture, "OBJS%4.4d", treasure.picture);

    std::unique_ptr<PtySession> visit = visit_as_board_user();
    ASSERT_TRUE(visit->wait_for(kMenuLastLine, 10s)) << visit->screen_text();
    EXPECT_TRUE(wait_printed(*visit, first_art_line("KELV0001")));

    ASSERT_TRUE(answer(*visit, "V", kPause)) << visit->screen_text();
    EXPECT_NE(visit->output().find(first_art_line("KELV0002")), std::string::npos);
    ASSERT_TRUE(answer(*visit, " ", kMenuLastLine));

    ASSERT_TRUE(answer(*visit, "S", "authorized to perform all transactions"));
    EXPECT_NE(visit->output().find(first_art_line("ZUL_0005")), std::string::npos);
    ASSERT_TRUE(answer(*visit, "X", kMenuLastLine));

    ASSERT_TRUE(answer(*visit, "C", "Press <Enter> to Return")) << visit->screen_text();
    EXPECT_NE(visit->output().find(first_art_line("Empty")), std::string::npos);
    for (const TreasureRecord* item : {&treasure, &potion, &reagent}) {
        EXPECT_NE(visit->output().find(item->name), std::string::npos) << item->name;
    }
    ASSERT_TRUE(answer(*visit, "A", kPause)) << visit->screen_text();
    EXPECT_NE(visit->output().find(first_art_line(picture)), std::string::npos) << picture;
    EXPECT_NE(visit->output().find(treasure.text[0]), std::string::npos);
    ASSERT_TRUE(answer(*visit, " ", "Press <Enter> to Return"));
    ASSERT_TRUE(answer(*visit, "3", "To cast a spell")) << visit->screen_text();
    EXPECT_NE(visit->output().find(first_art_line("ZUL_0007")), std::string::npos);
    ASSERT_TRUE(answer(*visit, "\r", "Press <Enter> to Return"));
    ASSERT_TRUE(answer(*visit, "\r", kMenuLastLine));

    ASSERT_TRUE(answer(*visit, "H", kPause)) << visit->screen_text();
    EXPECT_NE(visit->output().find(first_art_line("KELV0003")), std::string::npos);
    ASSERT_TRUE(answer(*visit, " ", "Enter the handle you want to use in the arena"));
    ASSERT_TRUE(answer(*visit, "\r", "(In the Arena as Sir Galahad)")) << visit->screen_text();
    ASSERT_TRUE(wait_printed(*visit, kPause));
    visit->send(" ");
    ASSERT_TRUE(answer(*visit, "/E", kMenuLastLine)) << visit->screen_text();

    EXPECT_EQ(quit(*visit), 0);
    EXPECT_EQ(visit->output().find("ERROR"), std::string::npos) << visit->output();
    // What the session made is the board user's.
    EXPECT_EQ(owner_of(realm.door_file("CURRENT.DAY")), board_user().uid);
    EXPECT_EQ(owner_of(realm.door_file("KELV001.LOG")), board_user().uid);
}

struct UnwritableCase {
    const char* name;
    const char* file;   // "door/..." or "lord/..."; "door" is the data directory
    const char* shown;  // printed; "%s" stands for the door's or LORD's directory
    const char* logged; // in the log, the same way
    bool reaches_menu;  // false: the start ends
    int exit_code;
};

void PrintTo(const UnwritableCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class UnwritableTest : public BoardUserTest,
                       public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableTest, IsReportedAndTheVisitEndsAsDocumented) {
    const UnwritableCase& test = GetParam();
    const std::string path = realm.root() + test.file;
    const std::string dir =
        std::string(test.file).rfind("lord", 0) == 0 ? realm.lord_dir() : realm.door_dir();
    // A second visit's files: the upkeep's marker beside a band of warriors.
    for (const char* name : {"NPC.DAT", "LASTONE.ON", "PLAYERS.INV"}) {
        std::ofstream(realm.door_file(name));
    }
    std::ofstream(realm.door_file("CURRENT.DAY")) << std::string(2, '\0');
    install();
    if (IsSkipped()) {
        return;
    }
    ASSERT_TRUE(make_read_only(path));
    char shown[4096];
    std::snprintf(shown, sizeof shown, test.shown, dir.c_str());

    std::unique_ptr<PtySession> visit = visit_as_board_user();
    if (test.reaches_menu) {
        ASSERT_TRUE(visit->wait_for(kMenuLastLine, 10s)) << visit->screen_text();
        EXPECT_EQ(quit(*visit), test.exit_code) << visit->screen_text();
    } else {
        EXPECT_EQ(visit->wait_exit(10s), test.exit_code) << visit->screen_text();
    }
    EXPECT_NE(visit->output().find(shown), std::string::npos) << visit->output();
    if (test.logged != nullptr) {
        char line[4096];
        std::snprintf(line, sizeof line, test.logged, dir.c_str());
        const std::string log = read_file(realm.door_file("KELV001.LOG")).value_or("");
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    // A directory closed to its owner would keep the realm from being removed.
    chmod(path.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, UnwritableTest,
    ::testing::Values(
        UnwritableCase{"PlayerFile", "lord/PLAYER.DAT", "ERROR OPENING %sPLAYER.DAT\n\r",
                       "ERROR Opening: %sPLAYER.DAT", true, 0},
        UnwritableCase{"Inventories", "door/PLAYERS.INV", "ERROR OPENING %sPLAYERS.INV\n\r",
                       "ERROR Opening: %sPLAYERS.INV", true, 0},
        UnwritableCase{"CurrentDay", "door/CURRENT.DAY",
                       "ERROR OPENING %sCURRENT.DAY to write current day.\n\r",
                       "ERROR Opening: %sCURRENT.DAY to write current day", true, 0},
        UnwritableCase{"UpkeepMarker", "door/LASTONE.ON", "ERROR Opening LASTONE.ON\n\r",
                       "ERROR Opening: LASTONE.ON", true, 0},
        UnwritableCase{"NodeInformation", "lord/INFO.1", "ERROR OPENING %sINFO.1\n\r",
                       "Error opening the INFO.[NODE] file for update", true, 1},
        // Told before the terminal is raw, so its line end gains a CR; the log
        // would lie in the data directory too.
        UnwritableCase{"DataDirectory", "door",
                       "ERROR OPENING %sZUL_IGMS.1\r\n\rPermission denied: the data directory ",
                       nullptr, false, 1}),
    [](const ::testing::TestParamInfo<UnwritableCase>& test_case) {
        return std::string(test_case.param.name);
    });

// On a realm's first visit no pack is stored yet: the one that cannot be made is
// the data directory's fault, and the caller is told so, not that a pack is kept.
TEST_F(BoardUserTest, FreshRealmInAnUnwritableDataDirectorySaysWhatItNeeds) {
    install();
    if (IsSkipped()) {
        return;
    }
    ASSERT_TRUE(make_read_only(realm.door_dir()));
    std::unique_ptr<PtySession> visit = visit_as_board_user();
    EXPECT_EQ(visit->wait_exit(10s), 1) << visit->screen_text();
    const std::string shown = "ERROR OPENING " + realm.door_dir() +
                              "PLAYERS.INV\r\n\rPermission denied: the data directory " +
                              realm.door_dir() + " must be writable";
    EXPECT_NE(visit->output().find(shown), std::string::npos) << visit->output();
    EXPECT_EQ(visit->output().find("kept as it is"), std::string::npos) << visit->output();
    chmod(realm.door_dir().c_str(), 0755);
}

// A session run as root (the sysop trying the realm) leaves a queue the board's
// user may not take from the sticky data directory, or a file where the queue is
// taken to: the log says why and whose file it is, once.
TEST_F(BoardUserTest, QueueOfAnotherUserIsToldInTheLog) {
    install();
    if (IsSkipped()) {
        return;
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can leave a file of its own for the board's user";
    }
    struct Case {
        const char* root_file; // the file of root's; ACTION.1 is there in both
        const char* reason;
    };
    for (const Case& c :
         {Case{"ACTION.1", "Permission denied"}, Case{"ACTTEMP.1", "Operation not permitted"}}) {
        std::remove(realm.door_file("KELV001.LOG").c_str());
        std::unique_ptr<PtySession> visit = visit_as_board_user();
        ASSERT_TRUE(visit->wait_for(kMenuLastLine, 10s)) << visit->screen_text();
        // Made after the start, which clears the node's own leftovers, and put in
        // place whole: the queue is root's only where the case says so.
        std::ofstream(realm.door_file(c.root_file));
        const std::string queue = realm.door_file("ACTION.1");
        std::ofstream(queue + ".new") << std::string(392, '\0');
        if (std::string(c.root_file) != "ACTION.1") {
            ASSERT_EQ(chown((queue + ".new").c_str(), board_user().uid, board_user().gid), 0);
        }
        ASSERT_EQ(std::rename((queue + ".new").c_str(), queue.c_str()), 0);
        visit->pump(1s);
        EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
        const std::string log = read_file(realm.door_file("KELV001.LOG")).value_or("");
        const std::string line = queue + " cannot be taken: " + c.reason + "; " +
                                 realm.door_file(c.root_file) +
                                 " belongs to user 0, and every session of the realm must run "
                                 "as one user";
        EXPECT_NE(log.find(line), std::string::npos) << c.root_file << ": " << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << "told once: " << log;
        std::remove(queue.c_str());
        std::remove(realm.door_file("ACTTEMP.1").c_str());
    }
}

// A presence file another user left at this node's name cannot be removed from
// the sticky data directory: the start says whose it is, not that the directory
// needs writing.
TEST_F(BoardUserTest, PresenceOfAnotherUserIsNamedWithItsOwner) {
    install();
    if (IsSkipped()) {
        return;
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can leave a file of its own for the board's user";
    }
    std::ofstream(realm.door_file("ZUL_IGMS.1"));
    std::unique_ptr<PtySession> visit = visit_as_board_user();
    EXPECT_EQ(visit->wait_exit(10s), 1) << visit->screen_text();
    const std::string presence = realm.door_file("ZUL_IGMS.1");
    const std::string shown = "ERROR OPENING " + presence + "\r\n\r" + presence +
                              " belongs to user 0, which this user may not remove: the node "
                              "cannot be played until it is removed";
    EXPECT_NE(visit->output().find(shown), std::string::npos) << visit->output();
}

TEST_F(BoardUserTest, UnreadableConfigurationEndsTheStartWithNothingWritten) {
    install();
    if (IsSkipped()) {
        return;
    }
    ASSERT_EQ(chmod(realm.door_file("KELVORA.CFG").c_str(), 0), 0);
    const auto door_before = realm.listing(realm.door_dir());
    const auto lord_before = realm.listing(realm.lord_dir());
    const ProcessResult result = realm.run_program({"1", realm.lord_dir()}, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Unable to access configuration file.\n");
    EXPECT_EQ(realm.listing(realm.door_dir()), door_before);
    EXPECT_EQ(realm.listing(realm.lord_dir()), lord_before);
}

// The sysop edits the configuration and installs the module after the board's
// user has played: the files stay as the sessions need them.
TEST_F(BoardUserTest, SysopsConfigurationRunKeepsTheFilesUsable) {
    install();
    if (IsSkipped()) {
        return;
    }
    PtyOptions options;
    options.argv = {realm.program(), "config"};
    options.env = {"TERM=ansi"};
    options.cwd = realm.door_dir();
    PtySession console(options);
    ASSERT_TRUE(console.wait_for("Configuration")) << console.screen_text();
    console.send("5");
    ASSERT_TRUE(console.wait_for("Enter the Total Number of Nodes")) << console.screen_text();
    console.send("3\r");
    ASSERT_TRUE(console.wait_for("Total Number of Nodes: 3")) << console.screen_text();
    console.send("i");
    ASSERT_TRUE(console.wait_for("has been installed!")) << console.screen_text();
    console.send(" ");
    console.send("q");
    ASSERT_TRUE(console.wait_for("Save any changes")) << console.screen_text();
    console.send("y");
    ASSERT_EQ(console.wait_exit(5s), 0);

    const std::string config = realm.door_file("KELVORA.CFG");
    EXPECT_NE(read_file(config).value_or("").find("Nodes 3\n"), std::string::npos);
    EXPECT_EQ(mode_of(config), 0444u) << "the sessions' copy stays read-only";
    EXPECT_EQ(owner_of(config), geteuid());
    EXPECT_EQ(owner_of(realm.lord_file("3RDPARTY.DAT")), board_user().uid)
        << "LORD's module list stays the board user's";

    std::unique_ptr<PtySession> visit = visit_as_board_user();
    ASSERT_TRUE(visit->wait_for(kMenuLastLine, 10s)) << visit->screen_text();
    EXPECT_EQ(quit(*visit), 0);
}

} // namespace
} // namespace kelvora::e2e
