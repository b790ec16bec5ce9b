// A realm installed deep in the file system: the program's and LORD's
// directories each some two hundred characters long. The visit plays as anywhere
// else: the configuration is read, the other node is reached, a sibling module
// gets its whole command line, and the record and the log are written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "igm_sdk/store/record_codec.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kArrival = "Sir Galahad has arrived at Kelvora's Arena of Warriors v2.00!";
constexpr const char* kDeparture = "Sir Galahad has departed Kelvora's Arena of Warriors v2.00!";
constexpr size_t kDeep = 200;
constexpr int kWarriors = 3;

// Sends key and waits until the stand-in module has run and the menu is back.
bool journey(PtySession& visit, const char* key) {
    const size_t from = visit.output().size();
    visit.send(key);
    for (int i = 0; i < 200; ++i) {
        visit.pump(50ms);
        const size_t ran = visit.output().find("The stand-in module ran.", from);
        if (ran != std::string::npos &&
            visit.output().find("uit back to", ran) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Waits for the realm menu, answering the notices of new warriors on the way.
bool reach_menu(PtySession& visit) {
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < until) {
        visit.pump(50ms);
        const std::string screen = visit.screen_text();
        if (screen.find("has entered Kelvora!") != std::string::npos &&
            screen.find("Press any key to continue") != std::string::npos) {
            visit.send(" ");
            visit.pump(200ms);
        } else if (screen.find(kMenuLastLine) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Answers a notice window and waits until it has gone.
bool dismiss(PtySession& visit, const char* text) {
    if (!visit.wait_for(text, 10s)) {
        return false;
    }
    visit.send(" ");
    for (int i = 0; i < 100; ++i) {
        visit.pump(50ms);
        if (visit.screen_text().find(text) == std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(DeepPathsTest, VisitPlaysWithEverySettingAndFile) {
    RealmFixture realm(RealmOptions{8, 2, false, kWarriors, kDeep});
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    ASSERT_GE(realm.door_dir().size(), kDeep);
    ASSERT_GE(realm.lord_dir().size(), kDeep);
    const std::string sibling = std::string(KELVORA_BUILD_DIR) + "/tests/fake_sibling";
    ASSERT_EQ(symlink(sibling.c_str(), realm.door_file("THESSA.EXE").c_str()), 0);
    const auto before = realm.read_warrior(0);
    ASSERT_TRUE(before);

    // Node 2 comes first and makes the band of Total_NPCs warriors.
    std::unique_ptr<PtySession> observer = realm.start_visit(2);
    ASSERT_TRUE(reach_menu(*observer)) << observer->screen_text();
    const auto npcs = read_file(realm.door_file("NPC.DAT"));
    ASSERT_TRUE(npcs) << "no NPC.DAT in the program's directory";
    EXPECT_EQ(npcs->size(), kWarriors * kHostRecordSize);

    // With Nodes 2 read, node 1's arrival reaches node 2.
    std::unique_ptr<PtySession> visit = realm.start_visit(1, {"FAKE_SIBLING=gold"});
    ASSERT_TRUE(visit->wait_for(kMenuLastLine, 10s)) << visit->screen_text();
    EXPECT_TRUE(dismiss(*observer, kArrival)) << observer->screen_text();

    ASSERT_TRUE(journey(*visit, "1")) << visit->screen_text();
    const auto args = read_file(realm.door_file("SIBLING.ARGS"));
    ASSERT_TRUE(args);
    const std::string prefix = realm.door_file("THESSA.EXE") + " 1 KELVORA.EXE ";
    ASSERT_EQ(args->rfind(prefix, 0), 0u) << *args;
    const int minutes = std::atoi(args->c_str() + prefix.size());
    EXPECT_TRUE(minutes >= 58 && minutes <= 60) << *args;
    EXPECT_NE(args->find(" " + realm.lord_dir() + "\n"), std::string::npos) << *args;

    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    const auto after = realm.read_warrior(0);
    ASSERT_TRUE(after && after->has_inventory);
    EXPECT_EQ(after->rec.gold, before->rec.gold + 1000) << "the record was not taken back";
    EXPECT_EQ(after->rec.last_reset_day, after->rec.stat_day);
    const auto log = read_file(realm.door_file("KELV001.LOG"));
    ASSERT_TRUE(log) << "no log beside the program";
    EXPECT_NE(log->find("Kelvora's Arena of Warriors v2.00, node 1"), std::string::npos) << *log;

    EXPECT_TRUE(dismiss(*observer, kDeparture)) << observer->screen_text();
    EXPECT_EQ(quit(*observer), 0);
}

} // namespace
} // namespace kelvora::e2e
