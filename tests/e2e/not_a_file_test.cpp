// A FIFO, a link to /dev/zero, a directory, a link to another user's private file
// or a dangling link where one of the program's files belongs. Each visit starts
// and goes on, or ends at once with the documented message, within bounded time
// and in little memory: nothing waits for a writer that never comes or reads
// bytes without end, and nothing is read, written or created through a link.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "arena_visit.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "unit/platform/not_a_file.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
// Far above what a visit needs, far below what reading /dev/zero into the
// roster takes within the waits below.
constexpr long kMemoryLimitKb = 384 * 1024;

// What the test does once the caller is at the menu.
enum class Step {
    none,
    plant_now,   // puts the thing in the file's place only now (the start clears it)
    online_list, // O: every node's presence is read
    inventory,   // C: the carried items are looked up in the catalogues
    arena_entry, // planted after the start, then H: the handle is written
    arena_chat,  // H, then planted: the arena takes the chat lines
};

struct FileCase {
    const char* label;
    const char* file; // "door/..." or "lord/..."
    const char* said; // printed; "%s" stands for the file's directory ("" for nothing)
    bool goes_on;     // the visit reaches the menu (else the start ends with errorlevel 1)
    Step step;
    bool needs_band;   // NPC.DAT is there already, as on every visit after the first
    bool sysop_links;  // a link of the user running the program is followed
    bool said_dangles; // said also for a dangling link (else it reads as no file)
};

constexpr FileCase kFiles[] = {
    {"Config", "door/KELVORA.CFG", "Unable to access configuration file.", false, Step::none, false,
     true, true},
    {"NodeInformation", "lord/INFO.1", "ERROR OPENING %sINFO.1", false, Step::none, false, false,
     true},
    {"SerialOverride", "lord/NODE1.DAT", "ERROR OPENING %sNODE1.DAT", false, Step::none, false,
     false, true},
    {"PlayerFile", "lord/PLAYER.DAT", "ERROR OPENING %sPLAYER.DAT", false, Step::none, false, false,
     true},
    // The caller's pack unread would be played empty and stored so.
    {"Inventories", "door/PLAYERS.INV", "ERROR OPENING %sPLAYERS.INV", false, Step::none, false,
     false, true},
    {"NpcInventories", "door/NPCS.INV", "ERROR OPENING %sNPCS.INV", true, Step::none, false, false,
     true},
    {"NpcFile", "door/NPC.DAT", "ERROR OPENING %sNPC.DAT", true, Step::none, false, false, true},
    {"UpkeepMarker", "door/LASTONE.ON", "ERROR Opening LASTONE.ON", true, Step::none, true, false,
     true},
    {"CurrentDay", "door/CURRENT.DAY", "ERROR OPENING %sCURRENT.DAY to write current day.", true,
     Step::none, false, false, true},
    {"Log", "door/KELV001.LOG", "Unable to open log file %sKELV001.LOG.", true, Step::none, false,
     false, true},
    {"ArtArchive", "door/KELVANS.ART", "", true, Step::none, false, true, true},
    {"LooseArt", "door/KELV0001.ANS", "", true, Step::none, false, true, true},
    // A presence that is a dangling link names no session: the node is empty.
    {"OtherNodesPresence", "door/ZUL_IGMS.2", "ERROR OPENING %sZUL_IGMS.2", true, Step::online_list,
     false, false, false},
    {"ActionQueue", "door/ACTION.1", "ERROR OPENING %sACTTEMP.1", true, Step::plant_now, false,
     false, true},
    {"Catalogue", "door/TREASURE.DAT", "ERROR OPENING %sTREASURE.DAT", true, Step::inventory, false,
     true, true},
    {"ArenaMarker", "door/INCHAT.1", "ERROR OPENING %sINCHAT.1", true, Step::arena_entry, false,
     false, true},
    {"ChatQueue", "door/CHAT.1", "ERROR OPENING %sCHATTEMP.1", true, Step::arena_chat, false, false,
     true},
};

using NotAFileParam = std::tuple<FileCase, NotAFileCase>;

class NotAFileVisitTest : public ::testing::TestWithParam<NotAFileParam> {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    // Waits for the realm menu, answering the notices of new warriors on the way.
    static bool reach_menu(PtySession& visit) {
        const auto until = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < until) {
            visit.pump(50ms);
            const std::string screen = visit.screen_text();
            if (screen.find("Press any key to continue") != std::string::npos &&
                screen.find(kMenuLastLine) == std::string::npos) {
                visit.send(" ");
                visit.pump(200ms);
            } else if (screen.find(kMenuLastLine) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Two warriors, so that their files are read; two nodes, so that node 2's
    // presence is.
    RealmFixture realm{RealmOptions{8, 2, false, 2}};
};

TEST_P(NotAFileVisitTest, StartsOrEndsAsDocumentedAndNeverHangs) {
    const FileCase& file = std::get<0>(GetParam());
    const NotAFileCase& thing = std::get<1>(GetParam());
    if (file.sysop_links && is_link(thing.kind) && !links_are_foreign()) {
        GTEST_SKIP() << "only root can make a link of another user's, which this file refuses";
    }
    const std::string path = realm.root() + file.file;
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    const std::string outside = realm.root() + "outside/";
    char said[4096];
    const bool says = thing.kind != NotAFile::dangling_link || file.said_dangles;
    std::snprintf(said, sizeof said, says ? file.said : "", dir.c_str());
    if (file.needs_band) {
        std::ofstream(realm.door_file("NPC.DAT"));
    }
    if (file.step == Step::inventory) {
        ASSERT_TRUE(realm.give_items(0, {{1, 3}}));
    }
    std::vector<std::string> outside_before;
    const auto plant = [&] {
        const bool made = make_not_a_file(path, thing.kind, outside);
        outside_before = realm.listing(outside);
        return made;
    };
    const bool planted_later = file.step == Step::plant_now || file.step == Step::arena_entry ||
                               file.step == Step::arena_chat;
    if (!planted_later) {
        ASSERT_TRUE(plant());
    }

    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->started());
    // Reads until said has been printed after from (at once when nothing is said).
    const auto wait_said = [&](size_t from) {
        for (int i = 0; i < 100 && visit->output().find(said, from) == std::string::npos; ++i) {
            visit->pump(50ms);
        }
    };
    if (!file.goes_on) {
        EXPECT_EQ(visit->wait_exit(10s), 1) << visit->screen_text();
    } else {
        ASSERT_TRUE(reach_menu(*visit)) << visit->screen_text();
        const size_t at_menu = visit->output().size();
        switch (file.step) {
        case Step::plant_now:
            ASSERT_TRUE(plant());
            wait_said(at_menu);
            break;
        case Step::online_list:
            EXPECT_TRUE(press(*visit, "O", "Press any key to continue")) << visit->screen_text();
            visit->send(" ");
            break;
        case Step::inventory:
            EXPECT_TRUE(press(*visit, "C", "to Return")) << visit->screen_text();
            visit->send("\r");
            break;
        case Step::arena_entry:
            ASSERT_TRUE(plant());
            ASSERT_TRUE(press_slow(*visit, "H", kPausePrompt)) << visit->screen_text();
            visit->send(" ");
            ASSERT_TRUE(visit->wait_for("Enter the handle you want to use in the arena :"))
                << visit->screen_text();
            visit->send("\r");
            wait_said(at_menu);
            visit->send(" ");
            break;
        case Step::arena_chat:
            enter_arena(*visit, "", "Sir Galahad");
            ASSERT_FALSE(HasFailure());
            ASSERT_TRUE(plant());
            wait_said(visit->output().size());
            visit->send("/E");
            break;
        case Step::none:
            break;
        }
        EXPECT_TRUE(reach_menu(*visit)) << visit->screen_text();
        EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    }
    if (said[0] != '\0') {
        EXPECT_NE(visit->output().find(said), std::string::npos) << visit->output();
    }
    if (is_link(thing.kind)) {
        EXPECT_EQ(visit->output().find("PRIVATE"), std::string::npos) << "shown through the link";
        EXPECT_EQ(realm.listing(outside), outside_before) << "made or changed through the link";
        if (thing.kind == NotAFile::link_to_file) {
            EXPECT_EQ(file_text(outside + path.substr(path.rfind('/') + 1)), kPrivateBytes);
        }
    }
    rusage used = {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &used), 0);
    EXPECT_LT(used.ru_maxrss, kMemoryLimitKb) << "kilobytes at the most";
}

INSTANTIATE_TEST_SUITE_P(Files, NotAFileVisitTest,
                         ::testing::Combine(::testing::ValuesIn(kFiles),
                                            ::testing::ValuesIn(kNotAFiles)),
                         [](const ::testing::TestParamInfo<NotAFileParam>& param) {
                             return std::string(std::get<0>(param.param).label) +
                                    std::get<1>(param.param).label;
                         });

// A node's leftovers are cleared at the start of its next visit: whatever stands
// there is removed itself, a link without a look at what it names.
class LeftoverTest : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(LeftoverTest, NodesLeftoversAreRemovedThemselves) {
    const NotAFileCase& thing = GetParam();
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    const std::string outside = realm.root() + "outside/";
    const char* leftovers[] = {"ZUL_IGMS.1", "INCHAT.1", "INROOM.1",   "ACTION.1",
                               "ACTTEMP.1",  "CHAT.1",   "CHATTEMP.1", "ARENACNT.1"};
    for (const char* name : leftovers) {
        ASSERT_TRUE(make_not_a_file(realm.door_file(name), thing.kind, outside)) << name;
    }
    const std::vector<std::string> outside_before = realm.listing(outside);

    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->wait_for(kMenuLastLine, 15s)) << visit->screen_text();
    for (const char* name : leftovers) {
        struct stat info = {};
        const bool there = lstat(realm.door_file(name).c_str(), &info) == 0;
        if (std::string(name) == "ZUL_IGMS.1") {
            EXPECT_TRUE(there && S_ISREG(info.st_mode)) << "the visit's own presence";
        } else {
            EXPECT_FALSE(there) << name;
        }
    }
    EXPECT_EQ(realm.listing(outside), outside_before);
    EXPECT_EQ(visit->output().find("PRIVATE"), std::string::npos);
    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    if (thing.kind == NotAFile::link_to_file) {
        for (const char* name : leftovers) {
            EXPECT_EQ(file_text(outside + name), kPrivateBytes) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeftoverTest, ::testing::ValuesIn(kNotAFiles),
                         [](const ::testing::TestParamInfo<NotAFileCase>& kind) {
                             return std::string(kind.param.label);
                         });

// Without the caller's record there is nobody to play, and an empty warrior
// written back at the end would take the caller's place in the host's file.
TEST(MissingRecordTest, PlayerFileThatCannotBeReadEndsTheStart) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    ASSERT_EQ(std::remove(realm.lord_file("PLAYER.DAT").c_str()), 0);
    const ProcessResult result = realm.run_program({"1", realm.lord_dir()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("ERROR OPENING " + realm.lord_file("PLAYER.DAT")), std::string::npos)
        << result.out;
    EXPECT_FALSE(path_exists(realm.lord_file("PLAYER.DAT")));
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1"))) << "a presence with nobody behind it";
}

} // namespace
} // namespace kelvora::e2e
