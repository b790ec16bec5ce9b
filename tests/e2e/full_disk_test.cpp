// A full or read-only disk never loses a message in silence: with the door
// directory on a small tmpfs filled to the last page, a chat line, an attack, a
// heal, a page, a whisper and a telegram each tell their sender in one line that
// they could not be delivered, and the heal costs nothing; with the host's
// directory read-only, a courier's deposit that cannot be stored is undone.
// Mounting needs root (or CAP_SYS_ADMIN); without it the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "arena_visit.h"
#include "igm_sdk/store/record_codec.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "tmpfs_in_place.h"

namespace kelvora::e2e {
namespace {

// Node 1 (Sir Galahad) sends, node 2 (Lady Rowena, 10 hit points short) would
// receive; both are in the arena when the disk fills.
class FullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        std::optional<StoredWarrior> rowena = realm.read_warrior(1);
        ASSERT_TRUE(rowena);
        rowena->rec.hit_points = static_cast<int16_t>(rowena->rec.hit_max - 10);
        ASSERT_TRUE(realm.store_warrior(1, rowena->rec));
        const std::optional<StoredWarrior> galahad = realm.read_warrior(0);
        ASSERT_TRUE(galahad);
        gold = galahad->rec.gold;
        bank = galahad->rec.bank;

        door_disk = std::make_unique<TmpfsInPlace>(realm.door_dir());
        if (!door_disk->permitted()) {
            GTEST_SKIP() << "mounting a tmpfs is not permitted here (" << door_disk->error()
                         << "); these tests need root or CAP_SYS_ADMIN";
        }
        ASSERT_TRUE(door_disk->ready()) << door_disk->error();
        lord_disk = std::make_unique<TmpfsInPlace>(realm.lord_dir());
        ASSERT_TRUE(lord_disk->ready()) << lord_disk->error();
    }
    void TearDown() override {
        // The programs go before the disks they use.
        first.reset();
        second.reset();
        lord_disk.reset();
        door_disk.reset();
    }

    std::unique_ptr<PtySession> arrive(int node) { return arrive_at_menu(realm, node); }

    void both_in_the_arena() {
        first = arrive(1);
        second = arrive(2);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
        enter_arena(*first, "", "Sir Galahad");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(dismiss(*second, "Sir Galahad has entered the Arena of Warriors!"))
            << second->screen_text();
        enter_arena(*second, "", "Lady Rowena");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(wait_printed(*first, "Lady Rowena has entered the Arena of Warriors!"))
            << printed(*first);
    }

    // Keys typed in turn, each waiting for what it brings (nullptr: nothing to wait for).
    struct Step {
        const char* keys;
        const char* then;
    };
    static void type(PtySession& visit, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            const size_t from = visit.output().size();
            visit.send(step.keys);
            if (step.then != nullptr) {
                ASSERT_TRUE(wait_printed(visit, step.then, from)) << printed(visit, from);
            }
        }
    }

    // What was sent from from on was reported exactly once.
    static void reported_once(PtySession& visit, const std::string& line, size_t from) {
        ASSERT_TRUE(wait_printed(visit, line, from)) << printed(visit, from);
        // Time for a second report to come, had there been one.
        const auto until = std::chrono::steady_clock::now() + 500ms;
        while (std::chrono::steady_clock::now() < until) {
            visit.pump(50ms);
        }
        const std::string said = printed(visit, from);
        size_t count = 0;
        for (size_t at = said.find("could not be delivered"); at != std::string::npos;
             at = said.find("could not be delivered", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 1u) << said;
    }

    // Node 2's queue is taken and its page given back.
    bool taken_by_node_2() const {
        for (int i = 0; i < 300; ++i) {
            if (!path_exists(realm.door_file("ACTION.2")) &&
                !path_exists(realm.door_file("ACTTEMP.2"))) {
                return true;
            }
            usleep(50000);
        }
        return false;
    }

    // /S in the arena.
    static void clear_screen(PtySession& visit) {
        const size_t from = visit.output().size();
        visit.send("/S");
        ASSERT_TRUE(wait_printed(visit, "Use /? for a menu of commands.", from))
            << printed(visit, from);
    }

    // The gold on hand as the courier's deposit question names it; cancelled.
    static std::string gold_the_courier_sees(PtySession& visit) {
        EXPECT_TRUE(press(visit, "S", "R)eturn")) << visit.screen_text();
        visit.send("D");
        EXPECT_TRUE(visit.wait_for("(0 Cancels, 1 ALL)", kAcrossNodes)) << visit.screen_text();
        const std::string screen = visit.screen_text();
        const std::string question = "Deposit how many of your ";
        const size_t at = screen.find(question);
        visit.send("0\r");
        EXPECT_TRUE(visit.wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit.screen_text();
        if (at == std::string::npos) {
            return "";
        }
        const size_t start = at + question.size();
        return screen.substr(start, screen.find(' ', start) - start);
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
    std::unique_ptr<TmpfsInPlace> door_disk;
    std::unique_ptr<TmpfsInPlace> lord_disk;
    std::unique_ptr<PtySession> first;
    std::unique_ptr<PtySession> second;
    int32_t gold = 0;
    int32_t bank = 0;
};

TEST_F(FullDiskTest, EveryUndeliveredMessageIsToldAndNothingIsPaidForIt) {
    both_in_the_arena();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(door_disk->fill());

    // Each deed starts on a cleared screen, so that no screen an entry saves and
    // restores brings back an earlier report.
    size_t from = first->output().size();
    first->send("Hello on a full disk\r");
    reported_once(*first, "Your chat line could not be delivered.", from);

    clear_screen(*first);
    from = first->output().size();
    type(*first, {{"/A", "Attack who?"}, {"2\r", nullptr}});
    reported_once(*first, "Your attack could not be delivered.", from);

    clear_screen(*first);
    from = first->output().size();
    type(*first,
         {{"\\", "Enter the action command"}, {"heal\r", "Enter handle, node"}, {"2\r", nullptr}});
    reported_once(*first, "Your heal could not be delivered.", from);

    clear_screen(*first);
    from = first->output().size();
    type(*first, {{"/P", "Page which node"},
                  {"2\r", "Send a personal page"},
                  {"y", "Personal Page to Node 2."},
                  {"Psst\r\r", nullptr}});
    reported_once(*first, "Your page could not be delivered.", from);

    clear_screen(*first);
    from = first->output().size();
    type(*first,
         {{"/W", "Whisper to who?"}, {"2\r", "Private Whisper to Node 2."}, {"Shh\r\r", nullptr}});
    reported_once(*first, "Your whisper could not be delivered.", from);

    // Leaving the arena gives its marker's page back, which carries the notice of
    // leaving to node 2; once node 2 has taken it, the disk is filled again.
    const size_t heard = second->output().size();
    first->send("/E");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
    ASSERT_TRUE(wait_printed(*second, "Sir Galahad has left the Arena of Warriors!", heard))
        << printed(*second, heard);
    ASSERT_TRUE(taken_by_node_2());
    ASSERT_TRUE(door_disk->fill());
    from = first->output().size();
    ASSERT_TRUE(press(*first, "T", "Send a Telegram to which node")) << first->screen_text();
    type(*first, {{"2\r", "Telegram to Node 2."}, {"Come to the inn\r\r", nullptr}});
    reported_once(*first, "Your telegram could not be delivered.", from);
    ASSERT_TRUE(first->wait_for(kPausePrompt, kAcrossNodes)) << first->screen_text();
    first->send(" ");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();

    EXPECT_EQ(gold_the_courier_sees(*first), std::to_string(gold)) << "the heal was paid for";
    for (const char* lost :
         {"Hello on a full disk", "healed you", "Psst", "Shh", "Come to the inn"}) {
        EXPECT_FALSE(was_printed(*second, lost)) << lost;
    }

    EXPECT_EQ(quit(*first), 0) << first->screen_text();
    const std::optional<StoredWarrior> stored = realm.read_warrior(0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rec.gold, gold);
    EXPECT_EQ(stored->rec.bank, bank);
}

// The arena marker is made but its handle cannot be written: the caller is told
// and stays out, and no empty marker draws the arena's lines to the node.
TEST_F(FullDiskTest, ArenaMarkerThatCannotBeWrittenKeepsTheCallerOut) {
    first = arrive(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(door_disk->fill());
    ASSERT_TRUE(press_slow(*first, "H", kPausePrompt)) << first->screen_text();
    first->send(" ");
    ASSERT_TRUE(first->wait_for("Enter the handle you want to use in the arena :", kAcrossNodes))
        << first->screen_text();
    const size_t from = first->output().size();
    first->send("\r");
    ASSERT_TRUE(wait_printed(*first,
                             "ERROR WRITING " + realm.door_file("INCHAT.1") +
                                 ": No space left on device\n\rNotify your SysOp",
                             from))
        << printed(*first, from);
    EXPECT_FALSE(path_exists(realm.door_file("INCHAT.1")));
    first->send(" ");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
}

TEST_F(FullDiskTest, DepositThatCannotBeStoredIsUndone) {
    first = arrive(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(lord_disk->read_only(true));
    ASSERT_TRUE(press(*first, "S", "R)eturn")) << first->screen_text();
    type(*first, {{"D", "(0 Cancels, 1 ALL)"}, {"1000\r", nullptr}});
    ASSERT_TRUE(wait_printed(*first, "Your record could not be written, so Trevor's transaction"))
        << printed(*first);
    ASSERT_TRUE(first->wait_for(kPausePrompt, kAcrossNodes)) << first->screen_text();
    first->send(" ");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
    EXPECT_EQ(gold_the_courier_sees(*first), std::to_string(gold));

    ASSERT_TRUE(lord_disk->read_only(false));
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
    const std::optional<StoredWarrior> stored = realm.read_warrior(0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rec.gold, gold);
    EXPECT_EQ(stored->rec.bank, bank);
}

} // namespace
} // namespace kelvora::e2e
