// Several callers in one realm, each on a node of their own: the arrival and
// departure notices one node sends the others, and a caller struck down at the
// menu by an action from another node, through the low hit point warning to the
// fairy, Minerva's revival or death, while a caller on a second node looks on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "igm_sdk/store/record_codec.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "< Press any key to continue >";
constexpr const char* kWindowTitle = "Incoming Inter-IGM Announcement";
constexpr const char* kArrival = "Sir Galahad has arrived at Kelvora's Arena of Warriors v2.00!";
constexpr const char* kDeparture = "Sir Galahad has departed Kelvora's Arena of Warriors v2.00!";

// Node 1 holds account 0 (Sir Galahad), node 2 account 1 (Lady Rowena).
class NodesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    // Starts node's visit and waits for the realm menu.
    std::unique_ptr<PtySession> arrive(int node) {
        std::unique_ptr<PtySession> visit = realm.start_visit(node);
        EXPECT_TRUE(visit->wait_for(kMenuLastLine)) << "node " << node << "\n"
                                                    << visit->screen_text();
        return visit;
    }

    // Sends an action to target the way another node would.
    void send_action(int target, const std::string& text, const std::vector<std::string>& options) {
        std::vector<std::string> argv = {std::string(KELVORA_BUILD_DIR) + "/tests/send_action",
                                         realm.door_dir(), "2", std::to_string(target), text};
        argv.insert(argv.end(), options.begin(), options.end());
        const ProcessResult sent = run_process(argv, realm.root());
        ASSERT_EQ(sent.status, 0) << sent.err;
    }

    // Types key again and again until expected shows; only for prompts that let
    // a surplus key pass (an art topic eats the keys typed while it is sent).
    static bool keep_typing(PtySession& visit, const char* key, const char* expected) {
        for (int attempt = 0; attempt < 15; ++attempt) {
            visit.send(key);
            if (visit.wait_for(expected, 400ms)) {
                return true;
            }
        }
        return false;
    }

    // Waits until text has left the screen.
    static bool wait_gone(PtySession& visit, const char* text) {
        for (int i = 0; i < 100; ++i) {
            visit.pump(50ms);
            if (visit.screen_text().find(text) == std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Waits for a notice on visit's screen and answers its key.
    static bool dismiss(PtySession& visit, const char* text) {
        if (!visit.wait_for(text)) {
            return false;
        }
        visit.send(" ");
        return wait_gone(visit, text);
    }

    // Reads what visit writes for a while.
    static void watch(PtySession& visit, std::chrono::milliseconds duration) {
        const auto until = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < until) {
            visit.pump(20ms);
        }
    }

    // The gold in Minerva's hoard; 0 before anybody has paid her.
    int32_t gypsy_gold() const {
        const std::optional<std::string> bytes = read_file(realm.door_file("GYPSY.DAT"));
        int32_t gold = 0;
        int16_t gems = 0;
        if (bytes) {
            decode_gypsy_hoard(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(),
                               &gold, &gems);
        }
        return gold;
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
};

// How the notices of the caller on node 1 reach the caller on node 2.
struct NoticeCase {
    const char* name;
    bool plain_observer; // node 2's terminal has no graphics
    bool hang_up;        // node 1's caller drops the line instead of quitting
    const char* header;  // what tells node 2 an action came in
    int exit_code;       // node 1's
};

void PrintTo(const NoticeCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class NoticeTest : public NodesTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeTest, ArrivalAndDepartureReachTheOtherNodeButNotTheirOwn) {
    const NoticeCase& test = GetParam();
    if (test.plain_observer) {
        ASSERT_TRUE(realm.make_plain_caller(2));
    }
    std::unique_ptr<PtySession> observer = arrive(2);
    std::unique_ptr<PtySession> caller = arrive(1);
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(observer->wait_for(kArrival)) << observer->screen_text();
    const std::string screen = observer->screen_text();
    EXPECT_NE(screen.find(test.header), std::string::npos) << screen;
    EXPECT_TRUE(observer->wait_for(kPause)) << observer->screen_text();
    if (!test.plain_observer) {
        // The window spans columns 2 to 79 from row 10, wide enough for a telegram's
        // line; the texts start in column 3.
        EXPECT_NE(observer->row(9).find(kWindowTitle), std::string::npos)
            << observer->screen_text();
        EXPECT_EQ(observer->column_of(10, kArrival), 2) << observer->screen_text();
        EXPECT_EQ(observer->column_of(13, kPause), 25) << observer->screen_text();
    }
    observer->send(" ");
    EXPECT_TRUE(wait_gone(*observer, test.header)) << "the notice stayed after its key";

    // Node 1 has polled its own queue several times by now.
    watch(*caller, 600ms);
    EXPECT_EQ(caller->output().find("has arrived"), std::string::npos)
        << "node 1 was told of its own arrival";
    EXPECT_EQ(caller->output().find(test.header), std::string::npos);

    if (test.hang_up) {
        caller->hang_up();
    } else {
        ASSERT_EQ(quit(*caller), 0);
    }
    EXPECT_EQ(caller->wait_exit(), test.exit_code);
    ASSERT_TRUE(dismiss(*observer, kDeparture)) << observer->screen_text();
    EXPECT_EQ(quit(*observer), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, NoticeTest,
    ::testing::Values(NoticeCase{"WindowQuit", false, false, kWindowTitle, 0},
                      NoticeCase{"WindowHangUp", false, true, kWindowTitle, 1},
                      NoticeCase{"PlainQuit", true, false, "INCOMING INTER-IGM ACTION!", 0}),
    [](const ::testing::TestParamInfo<NoticeCase>& test_case) { return test_case.param.name; });

// The caller on node 1, down to 5 of 110 hit points at level 7, takes a blow of 50
// at the menu. Minerva's price is 110 x 2 x 7 x 10 = 15400 gold.
constexpr int16_t kHitMax = 110;
constexpr int32_t kGold = 3000;
constexpr int32_t kBank = 20000;
constexpr int32_t kExperience = 1005;
constexpr const char* kBlow = "Kord Ironfist has attacked you for 50 damage!";

struct DeathCase {
    const char* name;
    bool fairy;                // INFO.1 says the caller carries one
    const char* answer;        // to Minerva's question; nullptr: she does not ask
    const char* scene;         // what the caller reads when the scene is decided
    const char* second_notice; // node 2's notice after the death
    bool visit_goes_on;
    // The stored record afterwards.
    int dead;
    int hit_points;
    int32_t gold;
    int32_t bank;
    int32_t experience;
    int resurrections_used;
    int32_t gypsy_gain;
};

void PrintTo(const DeathCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class DeathTest : public NodesTest, public ::testing::WithParamInterface<DeathCase> {
  protected:
    void SetUp() override {
        NodesTest::SetUp();
        std::optional<StoredWarrior> warrior = realm.read_warrior(0);
        ASSERT_TRUE(warrior);
        PlayerRecord& rec = warrior->rec;
        rec.level = 7;
        rec.hit_max = kHitMax;
        rec.hit_points = 5;
        rec.gold = kGold;
        rec.bank = kBank;
        rec.experience = kExperience;
        ASSERT_TRUE(realm.store_warrior(0, rec));
    }
};

TEST_P(DeathTest, StruckDownAtTheMenu) {
    const DeathCase& test = GetParam();
    if (test.fairy) {
        ASSERT_TRUE(realm.set_info_line(1, 4, "FAIRY YES"));
    }
    std::unique_ptr<PtySession> observer = arrive(2);
    std::unique_ptr<PtySession> victim = arrive(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*observer, kArrival)) << observer->screen_text();
    const std::optional<StoredWarrior> before = realm.read_warrior(0);
    ASSERT_TRUE(before && before->has_inventory);
    const int32_t gypsy_before = gypsy_gold();

    send_action(1,
                "`Bright red`Kord Ironfist `red`has attacked you for `Bright green`50 "
                "`red`damage! \\n\\r",
                {"--hit-points", "-50", "--from", "2"});
    ASSERT_FALSE(HasFailure());
    // Warned with the hit points from before the blow, then shown the blow.
    ASSERT_TRUE(victim->wait_for("Incoming action and your hit points are low."))
        << victim->screen_text();
    EXPECT_TRUE(victim->wait_for("Do you want to Quick Heal (Y/n)? :")) << victim->screen_text();
    std::string screen = victim->screen_text();
    EXPECT_NE(screen.find("Warning"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(5 of  110)"), std::string::npos) << screen;
    victim->send("N");
    ASSERT_TRUE(victim->wait_for(kBlow)) << victim->screen_text();
    victim->send(" ");
    ASSERT_TRUE(keep_typing(*victim, " ", "You have been killed!!!")) << victim->screen_text();

    if (test.answer != nullptr) {
        ASSERT_TRUE(victim->wait_for("Do you will Minerva to resurrect you (Y/n)?"))
            << victim->screen_text();
        victim->send(test.answer);
    }
    ASSERT_TRUE(victim->wait_for(test.scene)) << victim->screen_text();
    ASSERT_TRUE(dismiss(*observer, "Sir Galahad has been killed!!")) << observer->screen_text();

    if (test.visit_goes_on) {
        ASSERT_TRUE(victim->wait_for(kPause)) << victim->screen_text();
        victim->send(" ");
        EXPECT_FALSE(victim->wait_exit(500ms)) << "the visit ended after the rescue";
        EXPECT_EQ(quit(*victim), 0) << victim->screen_text();
    } else {
        ASSERT_TRUE(victim->wait_for("Press any key to enter the after life..."));
        victim->send(" ");
        EXPECT_EQ(victim->wait_exit(), 0);
    }

    ASSERT_TRUE(dismiss(*observer, test.second_notice)) << observer->screen_text();
    if (test.second_notice != std::string(kDeparture)) {
        ASSERT_TRUE(dismiss(*observer, kDeparture)) << observer->screen_text();
    }
    EXPECT_EQ(quit(*observer), 0);

    const std::optional<StoredWarrior> after = realm.read_warrior(0);
    ASSERT_TRUE(after && after->has_inventory);
    EXPECT_EQ(after->rec.dead, test.dead);
    EXPECT_EQ(after->rec.hit_points, test.hit_points);
    EXPECT_EQ(after->rec.gold, test.gold);
    EXPECT_EQ(after->rec.bank, test.bank);
    EXPECT_EQ(after->rec.experience, test.experience);
    EXPECT_EQ(after->rec.resurrections, before->rec.resurrections + test.resurrections_used);
    EXPECT_EQ(gypsy_gold() - gypsy_before, test.gypsy_gain);
    const auto info = realm.info_lines(1);
    ASSERT_TRUE(info && info->size() >= 4u);
    EXPECT_EQ((*info)[3], "FAIRY NO");
}

INSTANTIATE_TEST_SUITE_P(
    Deaths, DeathTest,
    ::testing::Values(
        // The fairy saves for nothing and is gone.
        DeathCase{"FairySaves", true, nullptr, "You actually feel ALIVE again!",
                  "Sir Galahad has been saved by a fairy!", true, 0, kHitMax, kGold, kBank,
                  kExperience, 0, 0},
        // Minerva takes her price from the bank and all gold on hand.
        DeathCase{"MinervaRevives", false, "Y",
                  "You awaken to the old woman chanting above your body.",
                  "Sir Galahad has been resurrected by Minerva!", true, 0, kHitMax, 0,
                  kBank - 15400, kExperience, 1, 15400 + kGold},
        // Refused: the gold on hand goes to her and a tenth of the experience is lost.
        DeathCase{"DeathWithLoss", false, "N",
                  "Very well, I will just take what is in your pouch and let you die!", kDeparture,
                  false, 5, 5 - 50, 0, kBank, kExperience - kExperience / 10, 0, kGold}),
    [](const ::testing::TestParamInfo<DeathCase>& test_case) { return test_case.param.name; });

} // namespace
} // namespace kelvora::e2e
