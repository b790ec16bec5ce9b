// A FIFO, a link to /dev/zero or a directory where one of the program's files
// belongs. Each visit starts and goes on, or ends at once with the documented
// message, within bounded time and in little memory: nothing waits for a writer
// that never comes or reads bytes without end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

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
};

struct FileCase {
    const char* label;
    const char* file; // "door/..." or "lord/..."
    const char* said; // printed; "%s" stands for the file's directory ("" for nothing)
    bool goes_on;     // the visit reaches the menu (else the start ends with errorlevel 1)
    Step step;
    bool needs_band; // NPC.DAT is there already, as on every visit after the first
};

constexpr FileCase kFiles[] = {
    {"Config", "door/KELVORA.CFG", "Unable to access configuration file.", false, Step::none,
     false},
    {"NodeInformation", "lord/INFO.1", "ERROR OPENING %sINFO.1", false, Step::none, false},
    {"SerialOverride", "lord/NODE1.DAT", "ERROR OPENING %sNODE1.DAT", false, Step::none, false},
    {"PlayerFile", "lord/PLAYER.DAT", "ERROR OPENING %sPLAYER.DAT", false, Step::none, false},
    // The caller's pack unread would be played empty and stored so.
    {"Inventories", "door/PLAYERS.INV", "ERROR OPENING %sPLAYERS.INV", false, Step::none, false},
    {"NpcInventories", "door/NPCS.INV", "ERROR OPENING %sNPCS.INV", true, Step::none, false},
    {"NpcFile", "door/NPC.DAT", "ERROR OPENING %sNPC.DAT", true, Step::none, false},
    {"UpkeepMarker", "door/LASTONE.ON", "ERROR Opening LASTONE.ON", true, Step::none, true},
    {"CurrentDay", "door/CURRENT.DAY", "ERROR OPENING %sCURRENT.DAY to write current day.", true,
     Step::none, false},
    {"Log", "door/KELV001.LOG", "Unable to open log file %sKELV001.LOG.", true, Step::none, false},
    {"ArtArchive", "door/KELVANS.ART", "", true, Step::none, false},
    {"LooseArt", "door/KELV0001.ANS", "", true, Step::none, false},
    {"OtherNodesPresence", "door/ZUL_IGMS.2", "ERROR OPENING %sZUL_IGMS.2", true, Step::online_list,
     false},
    {"ActionQueue", "door/ACTION.1", "ERROR OPENING %sACTTEMP.1", true, Step::plant_now, false},
    {"Catalogue", "door/TREASURE.DAT", "ERROR OPENING %sTREASURE.DAT", true, Step::inventory,
     false},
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
    const std::string path = realm.root() + file.file;
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    char said[4096];
    std::snprintf(said, sizeof said, file.said, dir.c_str());
    if (file.needs_band) {
        std::ofstream(realm.door_file("NPC.DAT"));
    }
    if (file.step == Step::inventory) {
        ASSERT_TRUE(realm.give_items(0, {{1, 3}}));
    }
    if (file.step != Step::plant_now) {
        ASSERT_TRUE(make_not_a_file(path, thing.kind));
    }

    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->started());
    if (!file.goes_on) {
        EXPECT_EQ(visit->wait_exit(10s), 1) << visit->screen_text();
    } else {
        ASSERT_TRUE(reach_menu(*visit)) << visit->screen_text();
        const size_t at_menu = visit->output().size();
        switch (file.step) {
        case Step::plant_now:
            ASSERT_TRUE(make_not_a_file(path, thing.kind));
            for (int i = 0; i < 100 && visit->output().find(said, at_menu) == std::string::npos;
                 ++i) {
                visit->pump(50ms);
            }
            break;
        case Step::online_list:
            EXPECT_TRUE(press(*visit, "O", "Press any key to continue")) << visit->screen_text();
            visit->send(" ");
            break;
        case Step::inventory:
            EXPECT_TRUE(press(*visit, "C", "to Return")) << visit->screen_text();
            visit->send("\r");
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
